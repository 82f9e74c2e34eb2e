#pragma once

#include "platform/GPURegistry.h"

namespace tavimo::test {

// Accelerators and clients given as registry data; none = the listing fails.
class FakeGPURegistry final : public GPURegistry {
public:
    std::optional<std::vector<Accelerator>> entries = std::vector<Accelerator>{};
    std::optional<std::vector<AcceleratorClient>> userClients = std::vector<AcceleratorClient>{};

    std::optional<std::vector<Accelerator>> accelerators() const override { return entries; }
    std::optional<std::vector<AcceleratorClient>> clients() override { return userClients; }

    // An accelerator with the given PerformanceStatistics and further properties.
    static Accelerator accelerator(std::uint64_t id, QVariantMap statistics, QVariantMap properties = {},
                                   std::vector<QVariantMap> ancestors = {}) {
        properties.insert(QStringLiteral("PerformanceStatistics"), statistics);
        return Accelerator{id, properties, std::move(ancestors)};
    }
    // A client as "pid N, name" with the given accumulated GPU times.
    static AcceleratorClient client(QVariant creator, std::initializer_list<quint64> gpuTimes,
                                    std::uint64_t acceleratorID = 0) {
        QVariantList usage;
        for (quint64 t : gpuTimes) usage << QVariantMap{{QStringLiteral("accumulatedGPUTime"), t}};
        return AcceleratorClient{acceleratorID, std::move(creator), usage};
    }
};

} // namespace tavimo::test
