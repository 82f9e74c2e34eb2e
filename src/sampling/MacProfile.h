#pragma once

#include "sampling/HardwareInfo.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

// The machine's class and the thresholds the app treats it by. Plain value;
// the default is what the app holds until the hardware is known.
struct MacProfile {
    Q_GADGET
    Q_PROPERTY(Generation generation MEMBER generation CONSTANT)
    Q_PROPERTY(QString chipLabel MEMBER chipLabel CONSTANT)
    Q_PROPERTY(bool isLaptop MEMBER isLaptop CONSTANT)
    Q_PROPERTY(int cores MEMBER cores CONSTANT)
    Q_PROPERTY(QStringList reasons MEMBER reasons CONSTANT)
    Q_PROPERTY(double busyCores MEMBER busyCores CONSTANT)
    Q_PROPERTY(double busySeconds MEMBER busySeconds CONSTANT)
    Q_PROPERTY(double quietSeconds MEMBER quietSeconds CONSTANT)
    Q_PROPERTY(double heatLimitC MEMBER heatLimitC CONSTANT)
    Q_PROPERTY(QList<double> heatSteps MEMBER heatSteps CONSTANT)
    Q_PROPERTY(bool slowSampling MEMBER slowSampling CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QStringList explanations READ explanations CONSTANT)
public:
    // Ordered: vintage is lowest.
    enum class Generation { vintage = 0, older = 1, modern = 2, latest = 3 };
    Q_ENUM(Generation)

    Generation generation = Generation::modern;
    QString chipLabel;
    bool isLaptop = false;
    int cores = 8;
    QStringList reasons;
    double busyCores = 1.5;
    double busySeconds = 5;
    double quietSeconds = 30;
    double heatLimitC = 90;
    QList<double> heatSteps{60, 45, 30};
    bool slowSampling = false;

    // 0 to 3; none for any other value.
    static std::optional<Generation> generationFromRaw(int raw);
    static QString summaryLabel(Generation generation);
    static double busySecondsFor(Generation generation);
    static double quietSecondsFor(Generation generation);

    // Pure: reads nothing but its arguments.
    static MacProfile detect(const HardwareInfo& hardware, bool isLaptop);

    // "Apple Silicon Mac – Apple M1 Pro, 10 cores, laptop"
    QString summary() const;
    // The Autopilot rule, the heat rule, and the slow-sampling line when set.
    QStringList explanations() const;

    // 1 → "1st", 11 → "11th", 22 → "22nd".
    static QString ordinal(int n);

    bool operator==(const MacProfile&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::MacProfile)
