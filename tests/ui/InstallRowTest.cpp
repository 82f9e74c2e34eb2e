/*
 * Checks the row that says where the app is running from and offers to install it or put it on a
 * USB stick. A fixture lays out fake volumes for one place and registers a Portable over them as
 * the shared one; the tests then read the row's texts through its presenter or look for them in
 * the loaded About view. The last test uses the same view for the automatic update switch, which
 * depends on whether the updater has a key. Shared objects are registered before a view loads and
 * taken back before they are destroyed.
 */
#include "ViewHarness.h"
#include "platform/Defaults.h"
#include "platform/Trash.h"
#include "support/FakeApplicationsFolder.h"
#include "support/FakeBundleFiles.h"
#include "support/FakeLoginItem.h"
#include "support/FakeMountedVolumes.h"
#include "support/FakeTrash.h"
#include "support/FakeUnmountWatch.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/InstallRowPresenter.h"
#include "update/SigningKey.h"
#include "update/Updater.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using Props = MountedVolumes::Properties;

Props stick(const QString& name) { return test::FakeMountedVolumes::stick(name); }

// The order matters: the values index the array of screenshot names in the About view test. The
// last value is laid out like installed, and the test itself clicks to bring up the note.
enum class Place { stick, image, installed, installedWithNote };

// The app in one place, with sticks mounted beside it.
struct RowFixture {
    // The services and the folder are declared before the Portable that gets pointers to them, so
    // they are destroyed after it.
    test::TempDir dir;
    test::FakeMountedVolumes volumes;
    test::FakeBundleFiles files;
    test::FakeTrash trash;
    test::FakeLoginItem login;
    test::FakeUnmountWatch unmounts;
    test::FakeApplicationsFolder applications;
    std::unique_ptr<Portable> portable;

    // Mounts the volumes for the place and picks the bundle path the Portable is told it runs
    // from; the two installed places share the path under opt.
    explicit RowFixture(Place place) {
        applications.folder = dir.file(QStringLiteral("opt"));
        volumes.add(QStringLiteral("/"), test::FakeMountedVolumes::internalDisk(QStringLiteral("System")));
        QString bundle = applications.folder + QStringLiteral("/Tavimo+.app");
        if (place == Place::stick) {
            volumes.add(dir.file(QStringLiteral("BLUE")), stick(QStringLiteral("BLUE")));
            bundle = dir.file(QStringLiteral("BLUE/Tavimo+.app"));
        } else if (place == Place::image) {
            // An image has a stick's properties except for its name and the read-only flag.
            Props image = stick(QStringLiteral("Tavimo+"));
            image.isReadOnly = true;
            volumes.add(dir.file(QStringLiteral("image")), image);
            bundle = dir.file(QStringLiteral("image/Tavimo+.app"));
        } else {
            // The order of mounting is the order of the row's buttons, so index 1 is "Backup
            // Stick".
            volumes.add(dir.file(QStringLiteral("Travel")), stick(QStringLiteral("Travel")));
            volumes.add(dir.file(QStringLiteral("Backup Stick")), stick(QStringLiteral("Backup Stick")));
        }
        // Gives the installed bundle a real file, so a test can check that a copy arrived on the
        // stick.
        dir.write(QStringLiteral("opt/Tavimo+.app/bin/tavimo"), "#!/bin/sh\n");
        Portable::Services s{&volumes, &files, &trash, &login, &unmounts, &applications, bundle, {},
                             [](const QString&, QString*) { return true; }, [] {}};
        portable = std::make_unique<Portable>(s);
        Portable::setShared(portable.get());
    }
    // The body runs before the members go, so the shared pointer is cleared while the Portable
    // still exists. Geek mode lives in shared storage and would otherwise carry over into later
    // tests.
    ~RowFixture() {
        Portable::setShared(nullptr);
        AppStorage::shared().setGeekMode(false);
    }
};

} // namespace

TEST(InstallRow, PresenterTextsAndCommands) {
    RowFixture f(Place::installed);
    InstallRowPresenter p(*f.portable);
    EXPECT_FALSE(p.anythingShown()) << "nothing before the row comes on screen";
    p.refresh();
    EXPECT_FALSE(p.runningFromStick());
    EXPECT_FALSE(p.readOnlyShown());
    EXPECT_FALSE(p.installShown());
    EXPECT_EQ(p.stickButtons(), (QStringList{QStringLiteral("Put on USB stick “Travel”"),
                                             QStringLiteral("Put on USB stick “Backup Stick”")}));
    // The argument is an index into the buttons listed above, here "Backup Stick"; the note must
    // name that stick and the file must exist on it.
    p.putOnStick(1);
    EXPECT_EQ(p.note(), QStringLiteral("Done – Tavimo+ is on “Backup Stick”. Plug the stick into any Mac and open it from there."));
    EXPECT_TRUE(QFileInfo::exists(f.dir.file(QStringLiteral("Backup Stick/Tavimo+.app/bin/tavimo"))));

    // Sticks mounted later appear only when the row comes on screen again.
    f.volumes.add(f.dir.file(QStringLiteral("New")), stick(QStringLiteral("New")));
    // The list still comes from the last refresh, so the third stick is not in it yet.
    EXPECT_EQ(p.stickButtons().size(), 2);
    p.refresh();
    EXPECT_EQ(p.stickButtons().size(), 3);

    // This second fixture replaces the first as the shared Portable; each presenter was given its
    // own by reference, so neither depends on which one is shared.
    RowFixture s(Place::stick);
    InstallRowPresenter onStick(*s.portable);
    onStick.refresh();
    EXPECT_TRUE(onStick.runningFromStick());
    EXPECT_EQ(onStick.stickLine(), QStringLiteral("Running from USB stick “BLUE”"));
    EXPECT_TRUE(onStick.installShown());
}

// Loads the view in 16 combinations, four places by two modes by two colour schemes, each with a
// new fixture and harness.
TEST(InstallRow, InTheAboutViewInEveryMode) {
    for (const Place place : {Place::stick, Place::image, Place::installed, Place::installedWithNote}) {
        for (const bool geek : {false, true}) {
            for (const bool dark : {false, true}) {
                RowFixture f(place);
                AppStorage::shared().setGeekMode(geek);
                test::ViewHarness::setDark(dark);
                // Created after the fixture, so the view is destroyed first and never outlives the
                // Portable it shows.
                test::ViewHarness h;
                ASSERT_NE(h.load(QStringLiteral("AboutView.qml")), nullptr) << joined(h.warnings());
                if (place == Place::installedWithNote) {
                    QQuickItem* button = h.findText(QStringLiteral("Put on USB stick “Travel”"));
                    ASSERT_NE(button, nullptr);
                    // invokeMethod returns false if the item has no such method, so this also
                    // proves that the text found belongs to something clickable.
                    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
                }
                h.settle();
                EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
                const bool onStick = place == Place::stick;
                // Comparing presence with a bool checks both directions: the line must show on a
                // stick and must be absent everywhere else.
                EXPECT_EQ(h.findText(QStringLiteral("Running from USB stick “BLUE”")) != nullptr, onStick);
                EXPECT_EQ(h.findText(QStringLiteral("Quit before you eject the stick. Open at login is off on a stick.")) != nullptr,
                          onStick);
                EXPECT_EQ(h.findText(QStringLiteral("Running from the downloaded disk image")) != nullptr, place == Place::image);
                EXPECT_EQ(h.findText(QStringLiteral("Install on this Mac")) != nullptr,
                          place == Place::stick || place == Place::image);
                const bool installed = place == Place::installed || place == Place::installedWithNote;
                // Looks for the stick that is not copied to, so the check is the same with and
                // without the note.
                EXPECT_EQ(h.findText(QStringLiteral("Put on USB stick “Backup Stick”")) != nullptr, installed);
                EXPECT_EQ(h.findText(QStringLiteral("Done – Tavimo+ is on “Travel”. Plug the stick into any Mac and open it from there.")) !=
                              nullptr,
                          place == Place::installedWithNote);
                // Must stay in the order of Place, whose value is the index.
                const char* names[] = {"stick", "image", "installed", "note"};
                const QString name = QStringLiteral("InstallRow-%1-%2-%3")
                                         .arg(names[int(place)])
                                         .arg(geek ? "geek" : "simple")
                                         .arg(dark ? "dark" : "light");
                EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
            }
        }
    }
}

// The same view is loaded without and with a signing key; the switch for automatic installs must
// appear only with one.
TEST(InstallRow, PublisherSwitchInTheAboutView) {
    test::TempDir dir;
    Defaults defaults(dir.file(QStringLiteral("defaults.ini")));
    Defaults::setShared(&defaults);
    RowFixture f(Place::installed);
    for (const bool publisher : {false, true}) {
        Updater::Services s;
        s.defaults = &defaults;
        // No key stands for a build that cannot publish; otherwise a fixed seed supplies one, so
        // the test needs no stored key.
        s.loadKey = [publisher]() -> std::optional<SigningKey> {
            if (!publisher) return std::nullopt;
            return SigningKey::fromSeed(QByteArray(32, '\1'));
        };
        Updater updater(s);
        Updater::setShared(&updater);
        for (const bool dark : {false, true}) {
            test::ViewHarness::setDark(dark);
            test::ViewHarness h;
            ASSERT_NE(h.load(QStringLiteral("AboutView.qml")), nullptr) << joined(h.warnings());
            h.settle();
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
            EXPECT_EQ(h.findText(QStringLiteral("Install new versions by itself")) != nullptr, publisher);
            if (publisher) {
                EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("About-publisher-%1").arg(dark ? "dark" : "light"))).isNull());
            }
        }
        // The updater is local to this pass of the loop, so it must stop being the shared one
        // before the pass ends.
        Updater::setShared(nullptr);
    }
    Defaults::setShared(nullptr);
}
