#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

class GPURegistry;

// One graphics processor with its memory and current utilisation.
struct GPUInfo {
    Q_GADGET
    Q_PROPERTY(quint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant usedBytes READ usedBytesValue CONSTANT)
    Q_PROPERTY(QVariant totalBytes READ totalBytesValue CONSTANT)
    Q_PROPERTY(QVariant utilization READ utilizationValue CONSTANT)
    Q_PROPERTY(bool hasOwnMemory READ hasOwnMemory CONSTANT)
public:
    std::uint64_t id = 0;
    QString name;
    std::optional<std::uint64_t> usedBytes;
    // Present only for a GPU with memory of its own.
    std::optional<std::uint64_t> totalBytes;
    std::optional<double> utilization;

    bool hasOwnMemory() const { return totalBytes.has_value(); }

    // Largest own memory first (none counts as 0); equal sizes keep the registry's order.
    static std::vector<GPUInfo> probeAll(const GPURegistry& registry);

    QVariant usedBytesValue() const { return usedBytes ? QVariant(quint64(*usedBytes)) : QVariant(); }
    QVariant totalBytesValue() const { return totalBytes ? QVariant(quint64(*totalBytes)) : QVariant(); }
    QVariant utilizationValue() const { return utilization ? QVariant(*utilization) : QVariant(); }

    bool operator==(const GPUInfo&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::GPUInfo)
