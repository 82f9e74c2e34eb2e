#pragma once

#include "platform/GPURegistry.h"

namespace tavimo::test {

// Cards and clients set by the test; none = the listing fails.
class FakeGPURegistry final : public GPURegistry {
public:
    std::optional<std::vector<GPUCard>> cardList = std::vector<GPUCard>{};
    std::optional<std::vector<GPUClient>> clientList = std::vector<GPUClient>{};

    std::optional<std::vector<GPUCard>> cards() const override { return cardList; }
    std::optional<std::vector<GPUClient>> clients() override { return clientList; }
};

} // namespace tavimo::test
