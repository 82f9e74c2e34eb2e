/*
 * Reads temperatures and fan speeds from the hwmon folders below a sysfs root. discover() does the
 * slow walk and keeps each sensor's input path together with its chip, label and marks;
 * readSensors() then opens only those inputs. A mutex guards the kept layout and its use count, so
 * concurrent readings take turns. A lost input, an empty layout or a used-up count leads the next
 * reading to discover again.
 */
#include "platform/linux/LinuxSensorSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tavimo {

namespace {

// The match is on the whole chip name, so a missing name, which arrives here as an empty array,
// ends up as "other".
TemperatureSensor::Kind kindOfChip(const QByteArray& chip) {
    static const QList<QByteArray> cpu{"coretemp", "k10temp", "k8temp", "zenpower", "cpu_thermal", "via_cputemp"};
    static const QList<QByteArray> gpu{"amdgpu", "radeon", "nouveau", "i915", "xe"};
    if (cpu.contains(chip)) return TemperatureSensor::Kind::cpu;
    if (gpu.contains(chip)) return TemperatureSensor::Kind::gpu;
    if (chip == "acpitz") return TemperatureSensor::Kind::zone;
    return TemperatureSensor::Kind::other;
}

// hwmon temperatures are in millidegrees Celsius; marks of 0 or below mean none.
std::optional<double> millidegrees(const QString& path) {
    const auto text = linuxfs::readTrimmed(path);
    if (!text) return std::nullopt;
    bool ok = false;
    // A text of "45500" becomes 45.5 degrees; an empty or non-numeric text gives none rather than
    // 0, which would look like a real temperature.
    const long long v = text->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return double(v) / 1000.0;
}

std::optional<double> mark(const QString& path) {
    const std::optional<double> v = millidegrees(path);
    return v && *v > 0 ? v : std::nullopt;
}

// Sensor numbers of files named PREFIX<n>_input, in numeric order.
QList<int> inputNumbers(const QStringList& files, const QString& prefix) {
    // Both anchors matter: "temp2_input" gives "temp" and 2, while "temp2_max" and
    // "temp2_input_old" do not match.
    static const QRegularExpression input(QStringLiteral("^([a-z]+)([0-9]+)_input$"));
    QList<int> numbers;
    for (const QString& f : files) {
        const QRegularExpressionMatch m = input.match(f);
        if (m.hasMatch() && m.captured(1) == prefix) numbers << m.captured(2).toInt();
    }
    // Sorting the numbers puts temp2 before temp10, which sorting the file names would not.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

LinuxSensorSource::LinuxSensorSource(QString sysRoot) : sys_(std::move(sysRoot)) {}

LinuxSensorSource::Layout LinuxSensorSource::discover() const {
    Layout layout;
    const QString hwmon = sys_ + QStringLiteral("/class/hwmon/");
    const std::optional<QStringList> chips = linuxfs::listFolder(hwmon);
    if (!chips) return layout;
    for (const QString& chip : linuxfs::numberedEntries(*chips, QStringLiteral("hwmon"))) {
        const QString dir = hwmon + chip + QLatin1Char('/');
        const std::optional<QStringList> files = linuxfs::listFolder(dir);
        // One chip that cannot be listed costs only its own sensors; the walk goes on with the
        // next.
        if (!files) continue;
        const QByteArray name = linuxfs::readTrimmed(dir + QStringLiteral("name")).value_or(QByteArray());
        for (int n : inputNumbers(*files, QStringLiteral("temp"))) {
            const QString base = dir + QStringLiteral("temp") + QString::number(n);
            TemperatureSensor s;
            s.kind = kindOfChip(name);
            s.chip = QString::fromUtf8(name);
            s.label = QString::fromUtf8(linuxfs::readTrimmed(base + QStringLiteral("_label")).value_or(QByteArray()));
            s.high = mark(base + QStringLiteral("_max"));
            s.critical = mark(base + QStringLiteral("_crit"));
            layout.temperatures.emplace_back(base + QStringLiteral("_input"), std::move(s));
        }
        for (int n : inputNumbers(*files, QStringLiteral("fan")))
            layout.fans << dir + QStringLiteral("fan") + QString::number(n) + QStringLiteral("_input");
    }
    return layout;
}

SensorReadings LinuxSensorSource::readSensors() const {
    QMutexLocker lock(&mutex_);
    // The count restarts at 0 and is raised after this test, so one layout serves 60 readings and
    // the 61st discovers again.
    if (!layout_ || readingsOfLayout_ >= kReadingsPerDiscovery) {
        layout_ = discover();
        readingsOfLayout_ = 0;
    }
    ++readingsOfLayout_;
    SensorReadings out;
    bool lost = false;
    for (const auto& [input, sensor] : layout_->temperatures) {
        const std::optional<double> celsius = millidegrees(input);
        if (!celsius) {
            // An input that still exists but could not be read is left out of this reading only.
            // Just a vanished file counts as lost, so a sensor that fails for a moment does not
            // force a new walk.
            lost |= !QFileInfo::exists(input);
            continue;
        }
        // The value goes into a copy, as the kept sensor must stay usable for later readings.
        TemperatureSensor s = sensor;
        s.celsius = *celsius;
        out.temperatures.push_back(std::move(s));
    }
    for (const QString& input : layout_->fans) {
        if (const auto rpm = linuxfs::readNumber(input)) out.fansRPM.push_back(double(*rpm));
        else lost |= !QFileInfo::exists(input);
    }
    // Nothing found yet, or a chip went away: look again next time.
    if (lost || (layout_->temperatures.empty() && layout_->fans.isEmpty())) layout_.reset();
    return out;
}

SensorSource& SensorSource::system() {
    static LinuxSensorSource source;
    return source;
}

} // namespace tavimo
