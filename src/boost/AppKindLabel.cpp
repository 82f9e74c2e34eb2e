/*
 * Turns an app's kind into a short label, treating a missing kind as `other`, so that both leave
 * the switch for the general label.
 */
#include "boost/AppKindLabel.h"

namespace tavimo {

QString appKindLabel(std::optional<AppKind> kind) {
    switch (kind.value_or(AppKind::other)) {
    case AppKind::ai: return QStringLiteral("AI app");
    case AppKind::video: return QStringLiteral("Video app");
    case AppKind::audio: return QStringLiteral("Audio app");
    case AppKind::graphics: return QStringLiteral("Graphics app");
    case AppKind::other: break;
    }
    return QStringLiteral("Busy app");
}

} // namespace tavimo
