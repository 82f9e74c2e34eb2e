#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

namespace tavimo {

// One process's share of the machine's CPU since the previous sample.
struct ProcessSample {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(double cpuPercentOfMac MEMBER cpuPercentOfMac CONSTANT)
    Q_PROPERTY(int parentPID MEMBER parentPID CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;
    double cpuPercentOfMac = 0;  // share of every processor, 0 to 100
    std::int32_t parentPID = 0;  // 0 when unreadable

    bool operator==(const ProcessSample&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::ProcessSample)
