#pragma once

#include <QString>

namespace tavimo {

// A downloaded release package, opened read-only at a folder of the caller's.
class PackageImage {
public:
    virtual ~PackageImage() = default;

    // Makes the contents of `image` readable under `mountPoint`, an existing empty
    // folder; false when the package cannot be opened or holds what may not be unpacked.
    virtual bool attach(const QString& image, const QString& mountPoint) = 0;
    // Lets go of what `attach` opened there.
    virtual void detach(const QString& mountPoint) = 0;

    static PackageImage& system();
};

} // namespace tavimo
