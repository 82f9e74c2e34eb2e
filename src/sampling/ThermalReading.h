#pragma once

#include <QMetaType>
#include <QVariant>
#include <optional>

namespace tavimo {

// Temperatures, fan speed and thermal state of one tick.
struct ThermalReading {
    Q_GADGET
    Q_PROPERTY(QVariant cpuTemp READ cpuTempValue)
    Q_PROPERTY(QVariant gpuTemp READ gpuTempValue)
    Q_PROPERTY(QVariant fanRPM READ fanRPMValue)
    Q_PROPERTY(State state MEMBER state)
public:
    enum class State { nominal, fair, serious, critical };
    Q_ENUM(State)

    std::optional<double> cpuTemp;  // °C
    std::optional<double> gpuTemp;  // °C
    std::optional<double> fanRPM;
    State state = State::nominal;

    // For QML: a number, or undefined when none.
    QVariant cpuTempValue() const { return cpuTemp ? QVariant(*cpuTemp) : QVariant(); }
    QVariant gpuTempValue() const { return gpuTemp ? QVariant(*gpuTemp) : QVariant(); }
    QVariant fanRPMValue() const { return fanRPM ? QVariant(*fanRPM) : QVariant(); }

    bool operator==(const ThermalReading&) const = default;
};

using ThermalState = ThermalReading::State;

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::ThermalReading)
