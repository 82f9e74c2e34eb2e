#include "boost/HourText.h"

#include <QLocale>
#include <QTime>

namespace tavimo {

QString hourText(int hour, const QLocale& locale) {
    const QTime time(hour, 0);
    if (!time.isValid()) return QString::number(hour) + QStringLiteral(":00");
    // "Ap" writes the locale's own marker as it is, unlike "AP", which upper-cases it.
    return locale.toString(time, QStringLiteral("h Ap"));
}

} // namespace tavimo
