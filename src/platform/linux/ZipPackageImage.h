#pragma once

#include "platform/PackageImage.h"

#include <QtGlobal>

namespace tavimo {

// A release package on Linux is a zip of the install tree; opening it unpacks it into
// the mount folder. Unpacking refuses ".." and absolute paths, links that lead out,
// hard links, devices, pipes and sockets, and stops past a cap on entries and bytes.
class ZipPackageImage final : public PackageImage {
public:
    struct Limits {
        qint64 maxEntries = 100'000;
        qint64 maxBytes = qint64(4) << 30;
    };

    ZipPackageImage();
    explicit ZipPackageImage(Limits limits);

    bool attach(const QString& image, const QString& mountPoint) override;
    // The unpacked files are the caller's to remove with its working folder.
    void detach(const QString&) override {}

private:
    Limits limits_;
};

} // namespace tavimo
