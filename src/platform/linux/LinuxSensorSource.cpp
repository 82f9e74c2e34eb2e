#include "platform/linux/LinuxSensorSource.h"

namespace tavimo {

LinuxSensorSource::LinuxSensorSource(QString sysRoot) : sys_(std::move(sysRoot)) {}

SensorReadings LinuxSensorSource::readSensors() const { return {}; }

SensorSource& SensorSource::system() {
    static LinuxSensorSource source;
    return source;
}

} // namespace tavimo
