#pragma once

#include "platform/PeerVolumes.h"

namespace tavimo::test {

// The mount points the test lists.
class FakePeerVolumes final : public PeerVolumes {
public:
    QStringList points;
    QStringList mountPoints() const override { return points; }
};

} // namespace tavimo::test
