#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// The Boost settings remembered for one app. A field that is none is not
// remembered, and the current setting applies.
struct AppPrefs {
    std::optional<bool> pauseHelpers;
    std::optional<bool> keepAwake;
    std::optional<bool> lowerOthers;
    std::optional<double> heatLimitC;  // 0 or below: the automatic limit
    std::optional<QString> workload;   // a workload choice's raw value; "Auto" is never stored

    // True when no field is set: counts as no remembered settings.
    bool isEmpty() const;
    // The set fields in words, joined with " · "; empty when none is set.
    QString summary() const;

    bool operator==(const AppPrefs&) const = default;
};

} // namespace tavimo
