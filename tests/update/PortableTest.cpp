#include "support/FakeApplicationsFolder.h"
#include "support/FakeBundleFiles.h"
#include "support/FakeLoginItem.h"
#include "support/FakeMountedVolumes.h"
#include "support/FakeUnmountWatch.h"
#include "support/TempDir.h"
#include "update/Portable.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using Props = MountedVolumes::Properties;
using Tri = std::optional<bool>;

// A Trash that really moves items out of the way (into a folder of the test's) and
// notes, for each, whether the new copy stood complete beside it at that moment.
class MovingTrash final : public Trash {
public:
    QString folder;
    QStringList moved;
    QList<bool> newCopyComplete;
    QString refuse;

    bool moveToTrash(const QString& path, QString* error) override {
        if (path == refuse) {
            if (error) *error = QStringLiteral("The Trash is full");
            return false;
        }
        const QString staging = QFileInfo(path).path() + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".partial");
        newCopyComplete << QFile::exists(staging + QStringLiteral("/bin/tavimo"));
        QDir().mkpath(folder);
        moved << path;
        return QDir().rename(path, folder + QStringLiteral("/") + QString::number(moved.size()));
    }
    QString location() const override { return folder; }
    std::optional<std::int64_t> measure() const override { return 0; }
    std::optional<QString> empty() override { return std::nullopt; }
};

Props stickProps(const QString& name = QString()) { return test::FakeMountedVolumes::stick(name); }
Props internalProps() { return test::FakeMountedVolumes::internalDisk(); }

struct PortableFixture {
    test::TempDir dir;
    test::FakeMountedVolumes volumes;
    test::FakeBundleFiles files;
    MovingTrash trash;
    test::FakeLoginItem login;
    test::FakeUnmountWatch unmounts;
    test::FakeApplicationsFolder applications;
    QStringList relaunched;
    bool relaunchStarts = true;
    int quits = 0;

    QString root(const QString& name) const { return dir.file(name); }

    // The app in `folder` (a path inside the test folder), with its launcher.
    QString placeApp(const QString& folder, const QByteArray& launcher = "#!/bin/sh\n") {
        dir.write(folder + QStringLiteral("/Tavimo+.app/Info.json"), "{}");
        dir.write(folder + QStringLiteral("/Tavimo+.app/bin/tavimo"), launcher);
        return dir.file(folder + QStringLiteral("/Tavimo+.app"));
    }

    PortableFixture() {
        trash.folder = dir.file(QStringLiteral("Trash"));
        applications.folder = dir.file(QStringLiteral("home/.local/opt"));
        volumes.add(QStringLiteral("/"), internalProps());
    }

    Portable make(const QString& bundle) {
        Portable::Services s;
        s.volumes = &volumes;
        s.files = &files;
        s.trash = &trash;
        s.loginItem = &login;
        s.unmounts = &unmounts;
        s.applications = &applications;
        s.bundlePath = bundle;
        s.startRelaunch = [this](const QString& app, QString* error) {
            if (!relaunchStarts) {
                *error = QStringLiteral("Process failed to start: No such file or directory");
                return false;
            }
            relaunched << app;
            return true;
        };
        s.quit = [this] { ++quits; };
        return Portable(s);
    }
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(Portable, StickTestOverTheSevenFacts) {
    struct Case {
        Tri readOnly, local, browsable, internal, removable;
        bool stick;
    };
    const std::optional<bool> u;  // unknown
    const Case cases[] = {
        {false, true, true, false, false, true},  // not internal counts even when not removable
        {false, true, true, false, u, true},
        {u, u, u, false, u, true},                // unknown read-only, local, browsable pass
        {true, true, true, false, true, false},   // read-only never
        {false, false, true, false, true, false}, // not local
        {false, true, false, false, true, false}, // not browsable
        {false, true, true, true, true, true},    // internal but removable
        {false, true, true, true, false, false},
        {false, true, true, true, u, false},
        {false, true, true, u, true, true},
        {false, true, true, u, false, false},
        {false, true, true, u, u, false},
    };
    for (const Case& c : cases) {
        Props p;
        p.isReadOnly = c.readOnly;
        p.isLocal = c.local;
        p.isBrowsable = c.browsable;
        p.isInternal = c.internal;
        p.isRemovable = c.removable;
        EXPECT_EQ(Portable::isStickVolume(p), c.stick)
            << "read-only " << c.readOnly.value_or(2) << " local " << c.local.value_or(2) << " browsable "
            << c.browsable.value_or(2) << " internal " << c.internal.value_or(2) << " removable " << c.removable.value_or(2);
    }
}

TEST(Portable, WhereTheAppRuns) {
    PortableFixture f;
    f.volumes.add(f.root("STICK"), stickProps(QStringLiteral("Blue Stick")));
    Props image = stickProps(QStringLiteral("Tavimo+ 2.0"));
    image.isReadOnly = true;
    f.volumes.add(f.root("image"), image);

    const Portable onStick = f.make(f.placeApp("STICK"));
    EXPECT_TRUE(onStick.isRunningFromStick());
    EXPECT_FALSE(onStick.isRunningFromReadOnlyVolume());
    EXPECT_EQ(onStick.runningVolumeName(), "Blue Stick");
    EXPECT_EQ(onStick.runningVolumeURL(), f.root("STICK"));

    const Portable onImage = f.make(f.placeApp("image"));
    EXPECT_FALSE(onImage.isRunningFromStick());
    EXPECT_TRUE(onImage.isRunningFromReadOnlyVolume());

    // A question the system cannot answer: no stick, not read-only, no volume, "USB stick".
    f.volumes.failing = true;
    EXPECT_FALSE(onStick.isRunningFromStick());
    EXPECT_FALSE(onStick.isRunningFromReadOnlyVolume());
    EXPECT_EQ(onStick.runningVolumeURL(), std::nullopt);
    EXPECT_EQ(onStick.runningVolumeName(), "USB stick");
    EXPECT_TRUE(onStick.sticks().isEmpty());
}

TEST(Portable, SticksLeaveOutTheRunningVolumeAndTheStartupDisk) {
    PortableFixture f;
    // "/" itself as a stick would still not be listed.
    f.volumes.byRoot[QStringLiteral("/")] = stickProps(QStringLiteral("Root"));
    f.volumes.add(f.root("zeta"), stickProps(QStringLiteral("Zeta")));
    f.volumes.add(f.root("RUNNING"), stickProps(QStringLiteral("Mine")));
    f.volumes.add(f.root("disk"), internalProps());
    f.volumes.add(f.root("unnamed"), stickProps());
    f.volumes.add(f.root("alpha"), stickProps(QStringLiteral("Alpha")));
    const Portable p = f.make(f.placeApp("RUNNING"));
    const QList<Portable::Stick> expected{{QStringLiteral("Zeta"), f.root("zeta")},
                                          {QStringLiteral("unnamed"), f.root("unnamed")},
                                          {QStringLiteral("Alpha"), f.root("alpha")}};
    EXPECT_EQ(p.sticks(), expected);
    EXPECT_EQ(p.stick(f.root("RUNNING") + QStringLiteral("/./")), std::nullopt);
}

TEST(Portable, StartOnAStickTurnsTheLoginItemOffAndQuitsWhenItsVolumeGoes) {
    PortableFixture f;
    f.volumes.add(f.root("STICK"), stickProps());
    f.volumes.add(f.root("other"), stickProps());
    f.login.current = LoginItem::Status::enabled;
    Portable p = f.make(f.placeApp("STICK"));
    p.start();
    EXPECT_EQ(f.login.calls, QStringList{QStringLiteral("unregister")});
    f.unmounts.announce(f.root("other"));
    EXPECT_EQ(f.quits, 0);
    f.unmounts.announce(f.root("STICK") + QStringLiteral("/"));
    EXPECT_EQ(f.quits, 1);
    p.start();
    EXPECT_EQ(f.unmounts.watches, 1) << "once per run";
}

TEST(Portable, StartElsewhereOrWithoutAVolumeQuitsNothing) {
    PortableFixture f;
    f.login.current = LoginItem::Status::enabled;
    Portable installed = f.make(f.placeApp("home/.local/opt"));
    installed.start();
    EXPECT_TRUE(f.login.calls.isEmpty());
    EXPECT_EQ(f.unmounts.watches, 0);

    // On a stick whose root the system does not give: no noted path, so nothing quits.
    Props noRoot = stickProps();
    f.volumes.byRoot.insert(f.root("STICK"), noRoot);
    f.volumes.byRoot[f.root("STICK")].url.reset();
    Portable onStick = f.make(f.placeApp("STICK"));
    onStick.start();
    EXPECT_EQ(f.login.calls, QStringList{QStringLiteral("unregister")});
    f.unmounts.announce(f.root("STICK"));
    EXPECT_EQ(f.quits, 0);
}

TEST(Portable, PutOnAStickReplacesAnOlderCopyOnlyOnceTheNewOneIsComplete) {
    PortableFixture f;
    f.volumes.add(f.root("STICK"), stickProps(QStringLiteral("Blue")));
    Portable p = f.make(f.placeApp("home/.local/opt", "new"));
    const Portable::Stick stick{QStringLiteral("Blue"), f.root("STICK")};

    EXPECT_EQ(p.putOnStick(stick),
              QStringLiteral("Done – Tavimo+ is on “Blue”. Plug the stick into any Mac and open it from there."));
    EXPECT_EQ(contents(f.root("STICK/Tavimo+.app/bin/tavimo")), "new");
    EXPECT_TRUE(f.trash.moved.isEmpty());

    f.placeApp("STICK", "old");
    EXPECT_EQ(p.putOnStick(stick),
              QStringLiteral("Done – Tavimo+ is on “Blue”. Plug the stick into any Mac and open it from there."));
    EXPECT_EQ(f.trash.moved, QStringList{f.root("STICK/Tavimo+.app")});
    EXPECT_EQ(f.trash.newCopyComplete, QList<bool>{true});
    EXPECT_EQ(contents(f.root("STICK/Tavimo+.app/bin/tavimo")), "new");
    EXPECT_FALSE(QFileInfo::exists(f.root("STICK/.Tavimo+.app.partial")));
}

TEST(Portable, AFailedCopyLeavesTheOlderCopyInPlace) {
    PortableFixture f;
    const QString app = f.placeApp("home/.local/opt", "new");
    f.placeApp("STICK", "old");
    Portable p = f.make(app);
    const Portable::Stick stick{QStringLiteral("Blue"), f.root("STICK")};

    // A special file in the app cannot be copied.
    ASSERT_EQ(::mkfifo(QFile::encodeName(app + QStringLiteral("/pipe")).constData(), 0600), 0);
    const QString sentence = p.putOnStick(stick);
    EXPECT_TRUE(sentence.startsWith(QStringLiteral("Couldn't copy it to “Blue”: "))) << sentence.toStdString();
    EXPECT_GT(sentence.size(), QStringLiteral("Couldn't copy it to “Blue”: ").size());
    EXPECT_TRUE(f.trash.moved.isEmpty());
    EXPECT_EQ(contents(f.root("STICK/Tavimo+.app/bin/tavimo")), "old");
    EXPECT_FALSE(QFileInfo::exists(f.root("STICK/.Tavimo+.app.partial")));
    QFile::remove(app + QStringLiteral("/pipe"));

    // The Trash refuses the older copy: it stays, and the new copy is not left behind.
    f.trash.refuse = f.root("STICK/Tavimo+.app");
    EXPECT_EQ(p.putOnStick(stick), QStringLiteral("Couldn't copy it to “Blue”: The Trash is full"));
    EXPECT_EQ(contents(f.root("STICK/Tavimo+.app/bin/tavimo")), "old");
    EXPECT_FALSE(QFileInfo::exists(f.root("STICK/.Tavimo+.app.partial")));
}

TEST(Portable, CopyingOntoItselfCopiesNothing) {
    PortableFixture f;
    const QString app = f.placeApp("STICK");
    Portable p = f.make(app);
    const Portable::Copy copy = p.copyApp(f.root("STICK/sub/.."));
    EXPECT_EQ(copy.error, std::nullopt);
    EXPECT_EQ(copy.path, app);
    EXPECT_TRUE(f.trash.moved.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/bin/tavimo")));
}

TEST(Portable, InstallCopiesRelaunchesAndQuitsOnlyWhenTheShellStarted) {
    PortableFixture f;
    f.volumes.add(f.root("STICK"), stickProps());
    Portable p = f.make(f.placeApp("STICK", "new"));
    const QString installed = f.applications.folder + QStringLiteral("/Tavimo+.app");
    EXPECT_EQ(p.applicationsCopyURL(), installed);
    EXPECT_FALSE(p.isInApplications());

    f.relaunchStarts = false;
    const std::optional<QString> failure = p.installToApplications();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, QStringLiteral("Couldn't copy it to Applications (Process failed to start: No such file or "
                                       "directory). Drag Tavimo onto the Applications folder in the file manager instead."));
    EXPECT_EQ(f.quits, 0);
    EXPECT_EQ(contents(installed + QStringLiteral("/bin/tavimo")), "new") << "the copy stays";

    f.relaunchStarts = true;
    EXPECT_EQ(p.installToApplications(), std::nullopt);
    EXPECT_EQ(f.relaunched, QStringList{installed});
    EXPECT_EQ(f.quits, 1);
    EXPECT_EQ(f.trash.moved, QStringList{installed}) << "the earlier copy went to the Trash";
    EXPECT_EQ(f.applications.added, (QStringList{installed, installed}));
}

TEST(Portable, AFailedInstallCopyKeepsTheAppRunning) {
    PortableFixture f;
    Portable p = f.make(f.placeApp("STICK"));
    // The applications folder cannot be made: a file stands in its way.
    f.dir.write(QStringLiteral("home/.local/opt"), "a file");
    const std::optional<QString> failure = p.installToApplications();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Couldn't copy it to Applications ("))) << failure->toStdString();
    EXPECT_EQ(f.quits, 0);
    EXPECT_TRUE(f.relaunched.isEmpty());
}

TEST(Portable, InstallIsHiddenOnlyAtTheExactInstallPath) {
    PortableFixture f;
    EXPECT_TRUE(f.make(f.placeApp("home/.local/opt")).isInApplications());
    EXPECT_TRUE(f.make(f.root("home/.local/opt/x/../Tavimo+.app")).isInApplications());
    EXPECT_FALSE(f.make(f.placeApp("home/.local/opt/Sub")).isInApplications());
    EXPECT_FALSE(f.make(QString()).isInApplications());
}
