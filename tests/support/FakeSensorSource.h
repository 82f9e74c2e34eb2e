#pragma once

#include "platform/SensorSource.h"

#include <QHash>
#include <QStringList>

namespace tavimo::test {

// An SMC that answers from a table of key values. Records every key asked for.
class FakeSMC final : public SMC {
public:
    QHash<QString, double> keys;
    QStringList* readLog = nullptr;

    std::optional<double> readKey(const QString& key) override {
        if (readLog) *readLog << key;
        const auto it = keys.constFind(key);
        if (it == keys.constEnd()) return std::nullopt;
        return *it;
    }
};

// Sensors set by the test. `smcKeys` set = the machine has an SMC with those keys.
class FakeSensorSource final : public SensorSource {
public:
    std::optional<QHash<QString, double>> smcKeys;
    QStringList* smcReadLog = nullptr;
    std::optional<int> thermalState;
    SensorReadings readings;

    std::unique_ptr<SMC> openSMC() const override {
        if (!smcKeys) return nullptr;
        auto smc = std::make_unique<FakeSMC>();
        smc->keys = *smcKeys;
        smc->readLog = smcReadLog;
        return smc;
    }
    std::optional<int> reportedThermalState() const override { return thermalState; }
    SensorReadings readSensors() const override { return readings; }
};

} // namespace tavimo::test
