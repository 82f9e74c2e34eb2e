/*
 * Mounts a disk image at a folder the caller picks and unmounts it again, both by running hdiutil;
 * only attaching reports whether it worked.
 */
#include "platform/macos/HdiutilPackageImage.h"

#include "platform/CommandRunner.h"

namespace tavimo {

namespace {
const QString hdiutil = QStringLiteral("/usr/bin/hdiutil");
} // namespace

HdiutilPackageImage::HdiutilPackageImage(CommandRunner& runner) : runner_(runner) {}

bool HdiutilPackageImage::attach(const QString& image, const QString& mountPoint) {
    // -nobrowse keeps the volume out of Finder's sight, and -noautoopen stops a window from
    // opening on it.
    return runner_.runProcess(hdiutil, {QStringLiteral("attach"), QStringLiteral("-nobrowse"), QStringLiteral("-readonly"),
                                        QStringLiteral("-noautoopen"), QStringLiteral("-mountpoint"), mountPoint, image})
               .status == 0;
}

void HdiutilPackageImage::detach(const QString& mountPoint) {
    runner_.runProcess(hdiutil, {QStringLiteral("detach"), QStringLiteral("-force"), mountPoint});
}

} // namespace tavimo
