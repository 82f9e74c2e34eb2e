#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// Facts an app bundle (a folder "NAME.app") keeps about itself.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;

    // The bundle's identifier ("com.apple.Safari"); none when the bundle or its
    // identifier cannot be read.
    virtual std::optional<QString> identifier(const QString& bundlePath) const = 0;

    static BundleInfo& system();
};

} // namespace tavimo
