#pragma once

#include "platform/GPURegistry.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <vector>

// The graphics processors as the macOS I/O registry describes them: the
// "IOAccelerator" services' property tables and their user clients, and how they
// read as typed cards and clients. Numbers are QVariant numbers, texts QString,
// raw data QByteArray, lists QVariantList, tables QVariantMap.
namespace tavimo::iokit {

struct Accelerator {
    std::uint64_t id = 0;  // the registry entry id
    // None when the entry's properties cannot be read as a table.
    std::optional<QVariantMap> properties;
    // The property tables of its parents in the "IOService" plane, nearest first.
    std::vector<QVariantMap> ancestors;

    // The first value of `key` in the entry itself, then up its parents; invalid
    // when none holds it.
    QVariant searchUp(const QString& key) const;
};

// One user client of an accelerator.
struct AcceleratorClient {
    std::uint64_t acceleratorID = 0;
    QVariant creator;   // "IOUserClientCreator": "pid N, name"
    QVariant appUsage;  // "AppUsage": list of tables with "accumulatedGPUTime" (ns)
};

// A registry value as a number; none for any other kind of value.
std::optional<double> registryNumber(const QVariant& value);
// The same as an unsigned byte or nanosecond count (negative numbers read 0).
std::optional<std::uint64_t> registryUnsigned(const QVariant& value);

// The "model" property of the entry or its nearest parent holding one: text as
// is, data up to its first zero byte as UTF-8; none otherwise or when empty.
std::optional<QString> modelName(const Accelerator& entry);

// A driver's utilisation figure from its performance statistics: the first of
// "Device Utilization %", "GPU Activity(%)", "Renderer Utilization %" that is a number.
std::optional<double> acceleratorUtilization(const QVariantMap& statistics);

// The card an accelerator describes; none when its properties cannot be read.
// A GPU named Intel or Apple, or one whose size cannot be found, shares the Mac's
// memory: its in-use system memory is read instead of video memory.
std::optional<GPUCard> card(const Accelerator& entry);

struct ClientCreator {
    std::int32_t pid = 0;
    QString name;
    bool operator==(const ClientCreator&) const = default;
};
// "pid 123, Name" → (123, "Name"); "pid 88" → (88, "Process 88"); none when the
// text does not parse.
std::optional<ClientCreator> parseClientCreator(const QString& text);

// The client a user client describes, its "accumulatedGPUTime"s summed (0 unless
// "AppUsage" is a list of tables); none when its creator does not parse.
std::optional<GPUClient> client(const AcceleratorClient& entry);

} // namespace tavimo::iokit
