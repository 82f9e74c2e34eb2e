#pragma once

#include "platform/GPUSettings.h"

namespace tavimo::test {

// Graphics settings set by the test.
class FakeGPUSettings final : public GPUSettings {
public:
    std::optional<int> switchMode;
    std::optional<std::int32_t> limitMB;

    std::optional<int> currentGPUSwitch() const override { return switchMode; }
    std::optional<std::int32_t> wiredLimitMB() const override { return limitMB; }
};

} // namespace tavimo::test
