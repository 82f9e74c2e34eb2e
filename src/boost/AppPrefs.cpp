/*
 * Tells whether an app has remembered settings and puts them into one line, in a fixed order and
 * leaving out unset fields.
 */
#include "boost/AppPrefs.h"

#include <QStringList>
#include <cmath>

namespace tavimo {

bool AppPrefs::isEmpty() const { return !pauseHelpers && !keepAwake && !lowerOthers && !heatLimitC && !workload; }

QString AppPrefs::summary() const {
    QStringList parts;
    const auto onOff = [&](const std::optional<bool>& value, const char* phrase) {
        if (value) parts << QString::fromUtf8(phrase) + (*value ? QStringLiteral(" on") : QStringLiteral(" off"));
    };
    onOff(pauseHelpers, "Pause background work");
    onOff(keepAwake, "Stay awake");
    onOff(lowerOthers, "Hold back other apps");
    if (heatLimitC) {
        // The fraction is cut, not rounded: 89.9 shows as 89°, and 0.5 as 0° rather than Auto.
        parts << (*heatLimitC > 0 ? QStringLiteral("heat limit %1°").arg(QString::number(std::trunc(*heatLimitC), 'f', 0))
                                  : QStringLiteral("heat limit Auto"));
    }
    // A stored value other than these three adds no text, so the summary can be empty while
    // isEmpty() is false.
    if (workload == QStringLiteral("CPU")) parts << QStringLiteral("runs on the CPU");
    else if (workload == QStringLiteral("GPU")) parts << QStringLiteral("runs on the GPU");
    else if (workload == QStringLiteral("CPU + GPU")) parts << QStringLiteral("runs on CPU + GPU");
    return parts.join(QStringLiteral(" · "));
}

} // namespace tavimo
