#pragma once

#include "disk/DiskCleaner.h"
#include "support/FakeApfsContainers.h"
#include "support/FakeClock.h"
#include "support/FakeFileFacts.h"
#include "support/FakeInstalledApps.h"
#include "support/FakeSystemSource.h"
#include "support/FakeTrash.h"
#include "support/TempDir.h"

#include <QDir>

namespace tavimo::test {

// A home folder built on disk, with the cleaner's other services faked. Sizes come
// from `files`: a path it does not list reads as `files.others`.
struct CleanerHome {
    TempDir dir;
    FakeFileFacts files;
    FakeTrash trash;
    FakeSystemSource system;
    FakeClock clock;
    FakeApfsContainers apfs;
    FakeInstalledApps apps;

    CleanerHome() {
        QDir().mkpath(path());
        apps.apps = {dir.file("Applications"), path("Applications")};
        apps.bundles = apps.apps;
    }

    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? dir.file("home") : dir.file("home/" + relative);
    }
    QString file(const QString& relative) const { return dir.write("home/" + relative, "x"); }
    QString folder(const QString& relative) const {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    // A file whose allocated size reads as `bytes`.
    QString item(const QString& relative, qint64 bytes) {
        const QString f = file(relative);
        files.entries[f] = FakeFileFacts::file(bytes);
        return f;
    }

    // The app's data folder is `appSupport`, home-relative unless absolute.
    DiskCleaner::Services services(const QString& appSupport = QStringLiteral(".local/share/Tavimo")) {
        DiskCleaner::Services s;
        s.files = &files;
        s.trash = &trash;
        s.system = &system;
        s.clock = &clock;
        s.apfs = &apfs;
        s.apps = &apps;
        s.home = path();
        s.appSupport = QDir::isAbsolutePath(appSupport) ? appSupport : path(appSupport);
        return s;
    }
};

} // namespace tavimo::test
