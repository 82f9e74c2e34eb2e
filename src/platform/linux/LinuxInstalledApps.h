#pragma once

#include "platform/InstalledApps.h"

namespace tavimo {

// Apps on Linux: bundles where the user keeps them as on a Mac, AppImages in
// ~/Applications, software in /opt and Flatpak apps for the storage bar; besides
// bundles, the names of the application entries of the desktop ("*.desktop" in
// the applications folders, earlier folders first).
class LinuxInstalledApps final : public InstalledApps {
public:
    LinuxInstalledApps(QStringList appFolders, QStringList bundleFolders, QStringList entryFolders);

    QStringList appFolders() const override { return appFolders_; }
    QStringList bundleFolders() const override { return bundleFolders_; }
    // The Name of each application entry; an entry hidden by one of the same id in
    // an earlier folder is left out, as the desktop leaves it out.
    QStringList otherAppNames() const override;

private:
    const QStringList appFolders_;
    const QStringList bundleFolders_;
    const QStringList entryFolders_;
};

} // namespace tavimo
