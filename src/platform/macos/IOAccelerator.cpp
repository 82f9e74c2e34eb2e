/*
 * Turns raw registry property tables into typed cards and clients. card() and client() do the
 * assembling; their byte and time counts go through registryUnsigned(), which relies on
 * registryNumber() to tell a number from anything else. A missing or mistyped value therefore
 * stays distinct from a reported 0 until a caller picks a default. The functions work only on the
 * tables handed in and keep no results between calls.
 */
#include "platform/macos/IOAccelerator.h"

#include "platform/CommandRunner.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace tavimo::iokit {

namespace {

// The order of `keys` is the order of preference. A value that is not a number is passed over, but
// a reported 0 is a number and ends the search.
std::optional<std::uint64_t> firstUnsigned(const QVariantMap& table, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto n = registryUnsigned(table.value(QLatin1String(key)))) return n;
    return std::nullopt;
}

} // namespace

// A key that is present ends the search whatever the type of its value, so a nearer entry hides
// its parents even when the caller cannot use what it holds.
QVariant Accelerator::searchUp(const QString& key) const {
    if (properties) {
        const auto it = properties->constFind(key);
        if (it != properties->constEnd()) return *it;
    }
    for (const QVariantMap& parent : ancestors) {
        const auto it = parent.constFind(key);
        if (it != parent.constEnd()) return *it;
    }
    return {};
}

// The stored type decides, not whether a conversion would work: QVariant would also turn a text
// such as "12" or a boolean into a number.
std::optional<double> registryNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<std::uint64_t> registryUnsigned(const QVariant& value) {
    const std::optional<double> n = registryNumber(value);
    // The double only settles whether this is a number. Integers are converted again from the
    // variant below, as a double cannot hold every integer above 2^53 exactly.
    if (!n) return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fractions are cut, so 2.9 reads 2; NaN fails the comparison and reads 0.
        return *n > 0 ? std::uint64_t(*n) : 0;
    // Unsigned kinds skip the signed path below, where a value above 2^63 - 1 would turn negative
    // and read 0.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return value.toULongLong();
    default: {
        const qlonglong v = value.toLongLong();
        return v > 0 ? std::uint64_t(v) : 0;
    }
    }
}

std::optional<QString> modelName(const Accelerator& entry) {
    const QVariant model = entry.searchUp(QStringLiteral("model"));
    if (model.metaType().id() == QMetaType::QString) return model.toString();
    if (model.metaType().id() == QMetaType::QByteArray) {
        QByteArray bytes = model.toByteArray();
        const int zero = bytes.indexOf('\0');
        // Cut before decoding, so that padding zeros do not end up in the name.
        if (zero >= 0) bytes.truncate(zero);
        const QString text = stringFromData(bytes);
        if (!text.isEmpty()) return text;
    }
    return std::nullopt;
}

// The busiest-GPU reading and the GPU list both take the first of these that a
// driver reports.
std::optional<double> acceleratorUtilization(const QVariantMap& statistics) {
    for (const char* key : {"Device Utilization %", "GPU Activity(%)", "Renderer Utilization %"})
        if (auto n = registryNumber(statistics.value(QLatin1String(key)))) return n;
    return std::nullopt;
}

std::optional<GPUCard> card(const Accelerator& entry) {
    if (!entry.properties) return std::nullopt;
    const QVariant statsValue = entry.properties->value(QStringLiteral("PerformanceStatistics"));
    const QVariantMap stats =
        statsValue.metaType().id() == QMetaType::QVariantMap ? statsValue.toMap() : QVariantMap();
    GPUCard gpu;
    gpu.id = entry.id;
    gpu.name = modelName(entry);
    // A GPU without a name matches neither vendor, so its memory figures decide below.
    const QString name = gpu.name.value_or(QString());
    bool sharesMemory = name.contains(QLatin1String("intel"), Qt::CaseInsensitive) ||
                        name.contains(QLatin1String("apple"), Qt::CaseInsensitive);
    if (!sharesMemory) {
        const std::optional<std::uint64_t> used = firstUnsigned(stats, {"vramUsedBytes", "inUseVidMemoryBytes"});
        const std::optional<std::uint64_t> free = registryUnsigned(stats.value(QStringLiteral("vramFreeBytes")));
        if (used && free) {
            gpu.usedBytes = used;
            // The total is derived: 3 GiB used and 5 GiB free make a card of 8 GiB.
            gpu.totalBytes = *used + *free;
        } else if (const auto mb = registryUnsigned(entry.searchUp(QStringLiteral("VRAM,totalMB")))) {
            // `used` may be none here, which leaves a card with a known size and unknown use. The
            // size comes in MiB: 8192 << 20 is 8589934592 bytes.
            gpu.usedBytes = used;
            gpu.totalBytes = *mb << 20;
        } else {
            // Falls through to the shared-memory reading below, which is why that is a separate
            // test and not an else. totalBytes is not set on this path.
            sharesMemory = true;
        }
    }
    if (sharesMemory) gpu.usedBytes = firstUnsigned(stats, {"In use system memory", "inUseSystemMemory"});
    gpu.busyPercent = acceleratorUtilization(stats);
    return gpu;
}

std::optional<ClientCreator> parseClientCreator(const QString& text) {
    if (!text.startsWith(QLatin1String("pid "))) return std::nullopt;
    const QString rest = text.mid(4);
    const int comma = rest.indexOf(QLatin1Char(','));
    QStringList pieces;
    // Only the first comma splits, so "pid 12, A, B" gives the name "A, B".
    if (comma < 0) pieces << rest;
    else pieces << rest.left(comma) << rest.mid(comma + 1);
    // With empty pieces gone, "pid 7," has no second piece and gets the name "Process 7".
    pieces.removeAll(QString());
    if (pieces.isEmpty()) return std::nullopt;

    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString number = pieces[0].trimmed();
    if (!decimal.match(number).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong pid = number.toLongLong(&ok, 10);
    // The range is checked in 64 bits before narrowing: 4294967297 is refused instead of wrapping
    // to 1.
    if (!ok || pid < INT32_MIN || pid > INT32_MAX) return std::nullopt;

    ClientCreator creator;
    creator.pid = std::int32_t(pid);
    creator.name = pieces.size() > 1 ? pieces[1].trimmed() : QStringLiteral("Process ") + QString::number(pid);
    return creator;
}

std::optional<GPUClient> client(const AcceleratorClient& entry) {
    if (entry.creator.metaType().id() != QMetaType::QString) return std::nullopt;
    const std::optional<ClientCreator> creator = parseClientCreator(entry.creator.toString());
    if (!creator) return std::nullopt;

    GPUClient out;
    out.cardID = entry.acceleratorID;
    out.pid = creator->pid;
    out.name = creator->name;
    if (entry.appUsage.metaType().id() == QMetaType::QVariantList) {
        const QVariantList usage = entry.appUsage.toList();
        // One entry that is not a table discards the whole list rather than giving a partial sum.
        const bool allTables = std::all_of(usage.begin(), usage.end(), [](const QVariant& v) {
            return v.metaType().id() == QMetaType::QVariantMap;
        });
        if (allTables)
            for (const QVariant& e : usage)
                out.engineNanos += registryUnsigned(e.toMap().value(QStringLiteral("accumulatedGPUTime"))).value_or(0);
    }
    return out;
}

} // namespace tavimo::iokit
