#pragma once

#include "platform/BootTime.h"

namespace tavimo::test {

class FakeBootTime final : public BootTime {
public:
    std::optional<double> bootTime() const override { return boot; }

    std::optional<double> boot;  // seconds since 1970; none = unreadable
};

} // namespace tavimo::test
