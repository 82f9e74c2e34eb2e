#pragma once

#include <QStringList>

namespace tavimo {

// Where the apps of this computer live. Every call reads the disk afresh and may
// run on any thread.
class InstalledApps {
public:
    virtual ~InstalledApps() = default;

    // The folders whose contents count as apps on the storage bar.
    virtual QStringList appFolders() const = 0;
    // The folders listed for app bundles ("Name.app"), for all users first.
    virtual QStringList bundleFolders() const = 0;
    // Display names of the apps the desktop knows besides bundles, in its search
    // order; empty where apps are bundles only.
    virtual QStringList otherAppNames() const = 0;

    static InstalledApps& system();
};

} // namespace tavimo
