#pragma once

#include "platform/PackageImage.h"

namespace tavimo {

class CommandRunner;

// A disk image attached read-only at the mount point with hdiutil, and detached by force.
class HdiutilPackageImage final : public PackageImage {
public:
    explicit HdiutilPackageImage(CommandRunner& runner);

    bool attach(const QString& image, const QString& mountPoint) override;
    void detach(const QString& mountPoint) override;

private:
    CommandRunner& runner_;
};

} // namespace tavimo
