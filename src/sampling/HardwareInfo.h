#pragma once

#include "platform/HardwareSource.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tavimo {

// The machine's description, taken once per launch.
struct HardwareInfo {
    Q_GADGET
    Q_PROPERTY(QStringList gpuNames MEMBER gpuNames)
    Q_PROPERTY(bool hasSpinningDisk MEMBER hasSpinningDisk)
    Q_PROPERTY(bool isAppleSilicon MEMBER isAppleSilicon CONSTANT)
    Q_PROPERTY(bool isIntel MEMBER isIntel CONSTANT)
    Q_PROPERTY(int physicalCores MEMBER physicalCores CONSTANT)
    Q_PROPERTY(int performanceCores MEMBER performanceCores CONSTANT)
    Q_PROPERTY(double ramGB MEMBER ramGB CONSTANT)
    Q_PROPERTY(QString cpuName MEMBER cpuName CONSTANT)
    Q_PROPERTY(bool runsTranslated MEMBER runsTranslated CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
public:
    QStringList gpuNames;
    bool hasSpinningDisk = false;
    bool isAppleSilicon = false;
    bool isIntel = false;  // a processor of Intel's
    int physicalCores = 0;
    int performanceCores = 0;
    double ramGB = 0;  // bytes ÷ 2^30
    QString cpuName;   // brand text without marks and " CPU"
    bool runsTranslated = false;

    // The quick probe: no GPU names, no spinning disk. Cheap, any thread.
    static HardwareInfo probe(const HardwareSource& source = HardwareSource::system());
    // The GPU model names; may run a tool, so only off the main thread.
    static QStringList probeGPUNames(const HardwareSource& source = HardwareSource::system());
    static bool probeSpinningDisk(const HardwareSource& source = HardwareSource::system());

    // Removes every "(R)", "(TM)" and " CPU" and trims the ends.
    static QString cleanBrand(QString brand);

    // The short processor name: the brand before " @", else a name by processor kind.
    QString displayName() const;

    bool operator==(const HardwareInfo&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::HardwareInfo)
