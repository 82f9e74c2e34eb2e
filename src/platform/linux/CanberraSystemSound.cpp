#include "platform/linux/CanberraSystemSound.h"

#include "platform/ProcessControl.h"

#include <QStringList>

namespace tavimo {

CanberraSystemSound::CanberraSystemSound(ProcessControl& control) : control_(control) {}

std::optional<QString> CanberraSystemSound::themeEvent(const QString& name) {
    // The bright chime of something new arriving: an app online for the first time, a job done.
    if (name == QLatin1String("Glass")) return QStringLiteral("message-new-instant");
    // A refusal: a server that a block rule names.
    if (name == QLatin1String("Basso")) return QStringLiteral("dialog-error");
    // A soft tick: a server new to an app.
    if (name == QLatin1String("Tink")) return QStringLiteral("bell");
    return std::nullopt;
}

void CanberraSystemSound::play(const QString& name) {
    const std::optional<QString> event = themeEvent(name);
    if (!event) return;
    control_.startDetached(QStringLiteral("canberra-gtk-play"), {QStringLiteral("-i"), *event});
}

SystemSound& SystemSound::system() {
    static CanberraSystemSound sound(ProcessControl::system());
    return sound;
}

} // namespace tavimo
