#pragma once

#include "platform/InstalledApps.h"

namespace tavimo::test {

// App folders and names the test sets.
class FakeInstalledApps final : public InstalledApps {
public:
    QStringList apps;
    QStringList bundles;
    QStringList others;

    QStringList appFolders() const override { return apps; }
    QStringList bundleFolders() const override { return bundles; }
    QStringList otherAppNames() const override { return others; }
};

} // namespace tavimo::test
