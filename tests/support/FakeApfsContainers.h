#pragma once

#include "platform/ApfsContainers.h"

namespace tavimo::test {

// Containers the test sets; none stands for a machine without the disk tool.
class FakeApfsContainers final : public ApfsContainers {
public:
    std::optional<QList<Container>> containers;
    std::optional<QList<Container>> list() const override { return containers; }
};

} // namespace tavimo::test
