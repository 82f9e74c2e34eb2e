#include "platform/linux/LinuxBundleFiles.h"

#include <QFile>
#include <filesystem>

namespace fs = std::filesystem;

namespace tavimo {

namespace {
fs::path pathOf(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }
} // namespace

bool LinuxBundleFiles::copyItem(const QString& from, const QString& to) {
    std::error_code error;
    const fs::path target = pathOf(to);
    if (fs::exists(fs::symlink_status(target, error))) return false;
    fs::copy(pathOf(from), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) fs::remove_all(target, error);
    return !error && fs::exists(fs::symlink_status(target, error));
}

bool LinuxBundleFiles::moveItem(const QString& from, const QString& to) {
    std::error_code error;
    const fs::path target = pathOf(to);
    if (fs::exists(fs::symlink_status(target, error))) return false;
    fs::rename(pathOf(from), target, error);
    if (!error) return true;
    if (error != std::errc::cross_device_link) return false;
    return copyItem(from, to) && removeItem(from);
}

bool LinuxBundleFiles::removeItem(const QString& path) {
    std::error_code error;
    fs::remove_all(pathOf(path), error);
    return !error;
}

BundleFiles& BundleFiles::system() {
    static LinuxBundleFiles files;
    return files;
}

} // namespace tavimo
