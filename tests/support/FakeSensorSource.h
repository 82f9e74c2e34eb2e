#pragma once

#include "platform/SensorSource.h"
#include "platform/macos/SMCRecord.h"

#include <QHash>
#include <QStringList>

namespace tavimo::test {

// An SMC that answers from a table of keys: the info command gives the size and
// type, the read command the bytes. Records every key asked for.
class FakeSMCDriver final : public SMCDriver {
public:
    struct Value {
        QString type;
        QByteArray bytes;
        std::uint32_t reportedSize = 0;  // 0 = the byte count
    };
    QHash<QString, Value> keys;
    QStringList* readLog = nullptr;

    std::optional<QByteArray> call(const QByteArray& request) override {
        const auto in = smc::KeyData::decode(request);
        if (!in) return std::nullopt;
        QString key;
        for (int shift = 24; shift >= 0; shift -= 8) key += QChar(char((in->key >> shift) & 0xff));
        smc::KeyData out = *in;
        const auto it = keys.constFind(key);
        if (it == keys.constEnd()) { out.result = 132; return out.encode(); }  // key not found
        if (in->command == smc::kReadKeyInfo) {
            out.dataSize = it->reportedSize ? it->reportedSize : std::uint32_t(it->bytes.size());
            out.dataType = smc::keyCode(it->type);
        } else if (in->command == smc::kReadBytes) {
            if (readLog) *readLog << key;
            for (int i = 0; i < it->bytes.size() && i < 32; ++i) out.bytes[std::size_t(i)] = std::uint8_t(it->bytes[i]);
        }
        return out.encode();
    }

    static QByteArray bigEndian16(std::uint16_t v) {
        QByteArray b;
        b.append(char(v >> 8)).append(char(v & 0xff));
        return b;
    }
    // A temperature as "sp78" (signed 8.8 fixed point, big-endian).
    void setTemperature(const QString& key, double celsius) {
        const auto raw = std::int16_t(celsius * 256);
        keys[key] = {QStringLiteral("sp78"), bigEndian16(std::uint16_t(raw))};
    }
    // A fan speed as "fpe2" (unsigned 14.2 fixed point, big-endian).
    void setFan(const QString& key, double rpm) {
        const auto raw = std::uint16_t(rpm * 4);
        keys[key] = {QStringLiteral("fpe2"), bigEndian16(raw)};
    }
};

// Sensors set by the test. `smcKeys` set = the machine has an SMC with those keys.
class FakeSensorSource final : public SensorSource {
public:
    std::optional<QHash<QString, FakeSMCDriver::Value>> smcKeys;
    QStringList* smcReadLog = nullptr;
    std::optional<int> thermalState;
    SensorReadings readings;

    std::unique_ptr<SMCDriver> openSMC() const override {
        if (!smcKeys) return nullptr;
        auto driver = std::make_unique<FakeSMCDriver>();
        driver->keys = *smcKeys;
        driver->readLog = smcReadLog;
        return driver;
    }
    std::optional<int> reportedThermalState() const override { return thermalState; }
    SensorReadings readSensors() const override { return readings; }
};

} // namespace tavimo::test
