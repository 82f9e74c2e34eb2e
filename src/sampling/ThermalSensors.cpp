#include "sampling/ThermalSensors.h"

#include <algorithm>
#include <limits>

namespace tavimo {

namespace {

std::optional<double> mean(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

std::optional<double> plausibleFan(std::optional<double> rpm) {
    if (rpm && *rpm >= 0 && *rpm < 10000) return rpm;
    return std::nullopt;
}

ThermalState stateFromRaw(int raw) {
    return static_cast<ThermalState>(std::clamp(raw, 0, 3));
}

} // namespace

ThermalSensors::ThermalSensors(const SensorSource& source)
    : source_(source), smc_(source.openSMC()) {}

const QStringList& ThermalSensors::cpuCandidates(bool appleSilicon) {
    static const QStringList apple{
        "Tp09", "Tp0T", "Tp01", "Tp05", "Tp0D", "Tp0H", "Tp0L", "Tp0P", "Tp0X",
        "Tp0b", "Tp1h", "Tp1t", "Tp1p", "Tp1l", "Tp0f", "Tp0j", "Te05", "Te0L",
        "Te0P", "Te0S", "Tf04", "Tf09", "Tf0A", "Tf0B", "Tf0D", "Tf0E"};
    static const QStringList intel{"TC0D", "TC0E", "TC0F", "TC0P", "TC0H", "TCXC", "TC1C"};
    return appleSilicon ? apple : intel;
}

const QStringList& ThermalSensors::gpuCandidates(bool appleSilicon) {
    static const QStringList apple{"Tg05", "Tg0D", "Tg0L", "Tg0T", "Tg0f",
                                   "Tg0j", "Tf14", "Tf18", "Tf19", "Tf1A"};
    static const QStringList intel{"TG0D", "TG0P", "TG0H", "TGDD"};
    return appleSilicon ? apple : intel;
}

QStringList ThermalSensors::discoverKeys(const QStringList& candidates, bool firstOnly) {
    QStringList kept;
    if (!smc_) return kept;
    for (const QString& key : candidates) {
        const std::optional<double> v = smc_->readKey(key);
        if (!v || !isPlausible(*v)) continue;
        kept << key;
        if (firstOnly) break;
    }
    return kept;
}

std::optional<double> ThermalSensors::averageTemperature(const QStringList& keys) {
    std::vector<double> values;
    if (smc_)
        for (const QString& key : keys)
            if (const auto v = smc_->readKey(key); v && isPlausible(*v)) values.push_back(*v);
    return mean(values);
}

ThermalReading ThermalSensors::read(bool appleSilicon) {
    const std::optional<int> reported = source_.reportedThermalState();
    if (!smc_) {
        // Platforms without an SMC report their sensor chips instead; their own
        // high and critical marks stand in where the system reports no state.
        const SensorReadings readings = source_.readSensors();
        ThermalReading r = fromSensors(readings);
        r.state = reported ? stateFromRaw(*reported) : stateFromMarks(readings.temperatures);
        return r;
    }
    ThermalReading r;
    r.state = stateFromRaw(reported.value_or(0));
    if (!cpuKeys_) {
        cpuKeys_ = discoverKeys(cpuCandidates(appleSilicon), !appleSilicon);
        gpuKeys_ = discoverKeys(gpuCandidates(appleSilicon), !appleSilicon);
    }
    r.cpuTemp = averageTemperature(*cpuKeys_);
    r.gpuTemp = averageTemperature(*gpuKeys_);
    r.fanRPM = plausibleFan(smc_->readKey(fanKey));
    return r;
}

ThermalReading ThermalSensors::fromSensors(const SensorReadings& readings) {
    std::vector<double> cpu, gpu;
    for (const TemperatureSensor& s : readings.temperatures) {
        if (!isPlausible(s.celsius)) continue;
        if (s.kind == TemperatureSensor::Kind::cpu) cpu.push_back(s.celsius);
        else if (s.kind == TemperatureSensor::Kind::gpu) gpu.push_back(s.celsius);
    }
    ThermalReading r;
    r.cpuTemp = mean(cpu);
    r.gpuTemp = mean(gpu);
    if (!readings.fansRPM.empty()) r.fanRPM = plausibleFan(readings.fansRPM.front());
    return r;
}

ThermalState ThermalSensors::stateFromMarks(const std::vector<TemperatureSensor>& sensors) {
    // The machine's heat is its processors' (CPU and GPU); the firmware's thermal
    // zone stands in only where there is no processor sensor. A disk or a battery
    // at its own mark is that device's business, not a hot machine.
    using Kind = TemperatureSensor::Kind;
    const bool processors = std::any_of(sensors.begin(), sensors.end(), [](const TemperatureSensor& s) {
        return s.kind == Kind::cpu || s.kind == Kind::gpu;
    });
    const auto counts = [processors](Kind kind) {
        return kind == Kind::cpu || kind == Kind::gpu || (!processors && kind == Kind::zone);
    };
    // Critical at a sensor's critical mark; serious at its high mark or within 5 °C
    // of critical; fair within 10 °C of high or 15 °C of critical.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    ThermalState worst = ThermalState::nominal;
    for (const TemperatureSensor& s : sensors) {
        if (!counts(s.kind)) continue;
        const double t = s.celsius;
        // A missing or nonsensical mark never trips.
        const double high = s.high && *s.high > 0 ? *s.high : kNever;
        const double crit = s.critical && *s.critical > 0 ? *s.critical : kNever;
        ThermalState state = ThermalState::nominal;
        if (t >= crit) state = ThermalState::critical;
        else if (t >= high || t >= crit - 5) state = ThermalState::serious;
        else if (t >= high - 10 || t >= crit - 15) state = ThermalState::fair;
        worst = std::max(worst, state);
    }
    return worst;
}

} // namespace tavimo
