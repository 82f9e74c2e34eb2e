/*
 * Copies, moves and deletes file trees through std::filesystem calls that report an error code
 * instead of throwing it. Copy and move refuse a target that already exists, and a move between
 * file systems falls back to copyItem followed by deleting the source.
 */
#include "platform/linux/LinuxBundleFiles.h"

#include <QFile>
#include <filesystem>

namespace fs = std::filesystem;

namespace tavimo {

namespace {
fs::path pathOf(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool fail(QString* error, const std::error_code& code) {
    if (error) *error = QString::fromLocal8Bit(code.message());
    return false;
}
} // namespace

bool LinuxBundleFiles::copyItem(const QString& from, const QString& to, QString* error) {
    std::error_code code;
    const fs::path target = pathOf(to);
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // existing.
    if (fs::exists(fs::symlink_status(target, code))) return fail(error, std::make_error_code(std::errc::file_exists));
    fs::copy(pathOf(from), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) {
        // The cleanup has its own code, so the caller still gets the reason the copy failed.
        std::error_code ignored;
        fs::remove_all(target, ignored);
        return fail(error, code);
    }
    if (!fs::exists(fs::symlink_status(target, code))) return fail(error, std::make_error_code(std::errc::no_such_file_or_directory));
    return true;
}

bool LinuxBundleFiles::moveItem(const QString& from, const QString& to, QString* error) {
    std::error_code code;
    const fs::path target = pathOf(to);
    if (fs::exists(fs::symlink_status(target, code))) return fail(error, std::make_error_code(std::errc::file_exists));
    fs::rename(pathOf(from), target, code);
    if (!code) return true;
    if (code != std::errc::cross_device_link) return fail(error, code);
    if (!copyItem(from, to, error)) return false;
    // The copy is complete by now: a failure here is reported, but the target stays.
    fs::remove_all(pathOf(from), code);
    return code ? fail(error, code) : true;
}

bool LinuxBundleFiles::removeItem(const QString& path) {
    std::error_code error;
    // A path that does not exist is no error to remove_all, so it counts as removed.
    fs::remove_all(pathOf(path), error);
    return !error;
}

BundleFiles& BundleFiles::system() {
    static LinuxBundleFiles files;
    return files;
}

} // namespace tavimo
