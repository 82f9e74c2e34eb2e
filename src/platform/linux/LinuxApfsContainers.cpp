#include "platform/ApfsContainers.h"

namespace tavimo {

namespace {

// Linux volumes are no APFS containers, and Linux has no tool that lists them.
class NoApfsContainers final : public ApfsContainers {
public:
    std::optional<QList<Container>> list() const override { return std::nullopt; }
};

} // namespace

ApfsContainers& ApfsContainers::system() {
    static NoApfsContainers none;
    return none;
}

} // namespace tavimo
