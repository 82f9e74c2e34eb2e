// Update packages: a zip unpacked into an empty folder under a cap of entries and
// bytes. Nothing lands outside the folder, no link leads out of it, and no more
// bytes are written than the cap allows.
#include "FuzzSupport.h"
#include "platform/linux/ZipPackageImage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

namespace {

constexpr qint64 maxBytes = 1 << 20;
QTemporaryDir* scratch = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietWarnings();
    scratch = new QTemporaryDir(fuzz::scratchTemplate());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QDir top(scratch->path());
    const QString zip = top.filePath(QStringLiteral("package.zip"));
    const QString into = top.filePath(QStringLiteral("into"));
    {
        QFile file(zip);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    if (!top.mkpath(QStringLiteral("into"))) std::abort();

    ZipPackageImage image(ZipPackageImage::Limits{64, maxBytes});
    (void)image.attach(zip, into);

    const QString root = QFileInfo(into).canonicalFilePath();
    qint64 written = 0;
    QDirIterator it(into, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            // A link's target, followed as far as it goes, stays inside.
            const QString target = info.canonicalFilePath();
            if (!target.isEmpty() && target != root && !target.startsWith(root + u'/')) std::abort();
            const QString link = QDir::cleanPath(info.symLinkTarget());
            if (link != root && !link.startsWith(root + u'/')) std::abort();
        } else if (info.isFile()) {
            written += info.size();
            // Modes keep at most 0755 and the owner's read and write.
            if (info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup)) std::abort();
        } else if (!info.isDir()) {
            std::abort();  // a device, pipe or socket
        }
    }
    if (written > maxBytes) std::abort();
    // Only the package and the folder stand beside each other.
    const QStringList beside = top.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != QStringList({QStringLiteral("into"), QStringLiteral("package.zip")})) std::abort();
    if (!QDir(into).removeRecursively()) std::abort();
    return 0;
}
