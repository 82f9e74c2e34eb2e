/*
 * Checks how the desktop background is found on Linux and when a found answer may be reused. The
 * first tests feed text to the parsers for the settings tool, Plasma and XFCE; the later ones
 * build a LinuxDesktopPicture from a command runner, a bus connection and a desktop name, and
 * count the commands it runs. Answers are kept until a bus signal or a changed settings file tells
 * of a change. Some tests use the real tool and services on a private bus and skip where these are
 * not installed. Environment variables must be set before the objects and processes that read them
 * are started.
 */
#include "platform/DesktopPicture.h"
#include "platform/CommandRunner.h"
#include "platform/linux/LinuxDesktopPicture.h"
#include "support/FakeCommandRunner.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace tavimo;

TEST(DesktopPicture, ReadsTheDesktopsSettings) {
    struct Case {
        const char* output;
        std::optional<QString> path;
    };
    // The tool prints values in single quotes with a line end. Percent escapes are decoded in a
    // file URI, a plain path is taken as it is, and an empty value, a web address or an error
    // message gives no path.
    const Case uris[] = {
        {"'file:///usr/share/backgrounds/a%20b.jpg'\n", QStringLiteral("/usr/share/backgrounds/a b.jpg")},
        {"'/home/me/p.png'", QStringLiteral("/home/me/p.png")},
        {"''", std::nullopt},
        {"'https://example.org/p.jpg'", std::nullopt},
        {"No such key \"picture-uri\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : uris) EXPECT_EQ(pathFromSettingsUri(QString::fromUtf8(c.output)), c.path) << c.output;

    // Each pair of hex digits is one channel, scaled to the range 0 to 1: 02 is 2, 3c is 60 and 88
    // is 136, each divided by 255.
    const auto blue = colourFromSettings(QStringLiteral("'#023c88'\n"));
    ASSERT_TRUE(blue);
    EXPECT_DOUBLE_EQ((*blue)[0], 2 / 255.0);
    EXPECT_DOUBLE_EQ((*blue)[1], 60 / 255.0);
    EXPECT_DOUBLE_EQ((*blue)[2], 136 / 255.0);
    // In the short form each digit is doubled, so f becomes ff, which is 255 / 255 = 1.
    EXPECT_EQ(colourFromSettings(QStringLiteral("'#fff'")), (std::array<double, 3>{1, 1, 1}));
    // Five digits fit neither the short nor the long form, and colour names are not looked up.
    EXPECT_FALSE(colourFromSettings(QStringLiteral("'#12345'")));
    EXPECT_FALSE(colourFromSettings(QStringLiteral("'blue'")));
}

TEST(DesktopPicture, ReadsKdeAndXfceConfigs) {
    // An Image key counts just inside a wallpaper group. The first one here belongs to the
    // containment itself and has to be passed over, though it comes earlier in the text.
    const QString plasma = QStringLiteral(
        "[Containments][1]\nImage=file:///not/this.png\n"
        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///home/me/wall.jpg\n");
    EXPECT_EQ(pathFromPlasmaConfig(plasma), QStringLiteral("/home/me/wall.jpg"));
    EXPECT_FALSE(pathFromPlasmaConfig(QStringLiteral("[General]\nImage=file:///x.png\n")));
    // The first property is left open, as in a piece cut from a larger file, and it has no value
    // to offer. The XML escape in the path must be decoded: a&amp;b becomes a&b.
    const QString xfce = QStringLiteral(
        "<property name=\"workspace0\" type=\"empty\">\n"
        "<property name=\"last-image\" type=\"string\" value=\"/usr/share/bg/a&amp;b.png\"/>\n");
    EXPECT_EQ(pathFromXfceChannel(xfce), QStringLiteral("/usr/share/bg/a&b.png"));
    EXPECT_FALSE(pathFromXfceChannel(QStringLiteral("<channel/>")));
}

TEST(GnomeSettingsWatch, TellsWhichDconfChangesTouchTheSchema) {
    const QString folder = QStringLiteral("/org/gnome/desktop/background/");
    struct Case {
        const char* prefix;
        QStringList changes;
        bool touches;
    };
    // A changed key is the prefix followed by one entry of the list. So /org/gnome/desktop/ with
    // background/picture-uri-dark lies inside the folder, while background-extra does not, because
    // the folder's closing slash is part of the comparison. An empty list still counts as a change
    // at the prefix itself.
    const Case cases[] = {
        {"/org/gnome/desktop/background/picture-uri", {""}, true},
        {"/org/gnome/desktop/background/", {"picture-uri", "primary-color"}, true},
        {"/org/gnome/desktop/", {"interface/color-scheme", "background/picture-uri-dark"}, true},
        {"/org/gnome/", {""}, true},  // a reset of a folder above it
        {"/org/gnome/desktop/interface/color-scheme", {""}, false},
        {"/org/gnome/desktop/background-extra/picture-uri", {""}, false},
        {"/org/gnome/desktop/background/picture-uri", {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GnomeSettingsWatch::touches(folder, QString::fromUtf8(c.prefix), c.changes), c.touches) << c.prefix;
}

namespace {

// Runs the settings tool for real and counts the runs.
class CountingRunner final : public CommandRunner {
public:
    int runs = 0;
    ProcessResult runProcess(const QString& path, const QStringList& arguments) override {
        ++runs;
        return CommandRunner::system().runProcess(path, arguments);
    }
    // Answers without running anything, so a test cannot bring up a password prompt.
    AdminOutcome runAdmin(const QStringList&) override { return AdminOutcome::noPrompt(); }
};

// An environment variable set for the scope of a test, then put back.
class ScopedVariable {
public:
    // The old state is read in the initialisers, before the body overwrites it. Whether the
    // variable was set is kept apart from its value, because qgetenv returns an empty array both
    // for an unset variable and for an empty one. Processes started during the scope inherit the
    // new value.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // Unset for the scope.
    explicit ScopedVariable(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qunsetenv(name);
    }
    // A variable that was unset is removed again and not left behind as an empty one. Objects in
    // one scope are destroyed in reverse order, so two of them for the same name also unwind
    // correctly.
    ~ScopedVariable() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Gives the tool's exit code, or -1 if it did not start or did not end within 20 seconds. Callers
// compare with 0, so both cases count as failure.
int runSettingsTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    return tool.waitForFinished(20000) ? tool.exitCode() : -1;
}

// Makes the fake runner answer like a settings tool that knows two keys. The key is the third
// argument, after the command and the schema; value(2) yields an empty string for a shorter list,
// which then ends in exit code 1. The same runner is returned so that the call can stand inside a
// constructor's arguments.
test::FakeCommandRunner& answeringRunner(test::FakeCommandRunner& runner) {
    runner.handler = [](const QString&, const QStringList& arguments) {
        if (arguments.value(2) == QLatin1String("picture-uri")) return ProcessResult{0, QStringLiteral("'file:///a.png'\n")};
        if (arguments.value(2) == QLatin1String("primary-color")) return ProcessResult{0, QStringLiteral("'#000000'\n")};
        return ProcessResult{1, {}};
    };
    return runner;
}

const QString gnome = QStringLiteral("GNOME");

} // namespace

// Only the desktop that runs says what the picture is: GNOME's schemas answer with
// their defaults (a blue fill) wherever they are installed, and a KDE or XFCE user's
// config files stay behind after a switch to another desktop.
TEST(LinuxDesktopPicture, ReadsOnlyTheSettingsOfTheDesktopThatRuns) {
    test::TempDir home;
    home.write(QStringLiteral(".config/plasma-org.kde.plasma.desktop-appletsrc"),
               "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///srv/kde.jpg\n");
    home.write(QStringLiteral(".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"),
               "<property name=\"last-image\" type=\"string\" value=\"/srv/xfce.jpg\"/>\n");
    // Both config files lie below this folder for every round, so a desktop that reads another
    // one's file would give a wrong path and not merely none.
    const ScopedVariable homeFolder("HOME", QFile::encodeName(home.path()));
    struct Case {
        const char* currentDesktop;
        const char* path;  // none: no picture
    };
    // The desktop name is a colon-separated list compared by whole parts and without regard to
    // case. "ubuntu:GNOME" and "Budgie:GNOME" therefore count as GNOME, "GNOMEish" does not, and
    // ":" has empty parts alone.
    const Case cases[] = {
        {"GNOME", "/a.png"},
        {"ubuntu:GNOME", "/a.png"},
        {"gnome", "/a.png"},
        {"Budgie:GNOME", "/a.png"},
        {"KDE", "/srv/kde.jpg"},
        {"kde", "/srv/kde.jpg"},
        {"XFCE", "/srv/xfce.jpg"},
        {"", nullptr},
        {"i3", nullptr},
        {"X-Cinnamon", nullptr},
        {"MATE", nullptr},
        {"GNOMEish", nullptr},
        {":", nullptr},
    };
    const QString busName = QStringLiteral("picture-desktops");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentDesktop);
        test::FakeCommandRunner runner;
        answeringRunner(runner);
        {
            // There is no socket at this path, so the connection fails and the settings have to be
            // read without a bus. The inner block destroys the picture before its connection is
            // dropped; dropping it matters because Qt hands out an existing connection again when
            // the same name is used in the next round.
            LinuxDesktopPicture picture(
                runner, QDBusConnection::connectToBus(QStringLiteral("unix:path=") + home.file(QStringLiteral("no-bus")), busName),
                QString::fromUtf8(c.currentDesktop));
            const std::optional<DesktopPicture::Picture> found = picture.current(false);
            ASSERT_EQ(found.has_value(), c.path != nullptr);
            if (found) {
                EXPECT_EQ(found->path, QString::fromUtf8(c.path));
            }
            // The fake runner is the sole source of /a.png, so that path marks the rounds where
            // GNOME's settings were asked.
            const bool isGnome = c.path && QString::fromUtf8(c.path) == QLatin1String("/a.png");
            EXPECT_EQ(runner.calls.empty(), !isGnome) << "GNOME's settings are asked only where GNOME runs";
        }
        QDBusConnection::disconnectFromBus(busName);
    }
}

// The real settings store: dconf's service started on a bus of the test's own, with a
// settings folder of its own, written by the real settings tool.
TEST(LinuxDesktopPicture, KeepsTheSettingsAnswersUntilTheBackgroundSettingsChange) {
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/share/dbus-1/services/ca.desrt.dconf.service")))
        GTEST_SKIP() << "no GSettings with dconf here";
    test::TempDir home;
    // This environment is for the bus daemon. Services it starts inherit it, so dconf's writer
    // stores its database in the temporary folder and not in the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.remove(QStringLiteral("GSETTINGS_BACKEND"));
    test::PrivateBus bus(true, environment);
    if (!bus.up()) GTEST_SKIP() << "no dbus-daemon here";
    // The same folders are set for this process as well, so that the settings tool started from
    // here reads the store that the service on the private bus writes.
    const ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(home.file(QStringLiteral("config"))));
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const ScopedVariable backend("GSETTINGS_BACKEND", "dconf");
    // A trial read: it fails where the background schema is not installed, and the test could say
    // nothing there.
    if (runSettingsTool({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                         QStringLiteral("picture-uri")}) != 0)
        GTEST_SKIP() << "no desktop background settings here";

    CountingRunner runner;
    LinuxDesktopPicture picture(runner, bus.connect(QStringLiteral("picture")), gnome);
    ASSERT_TRUE(picture.listening());
    // Messages on one bus connection are handled in order, so a completed round trip means that
    // the subscriptions sent earlier are in place. Without it the change made below could come too
    // early to be heard.
    bus.roundTrip(QStringLiteral("picture"));
    const std::optional<DesktopPicture::Picture> before = picture.current(false);
    // The number of runs one full reading takes. It is measured and not fixed, because the real
    // tool's answers can differ between systems.
    const int asked = runner.runs;
    EXPECT_GT(asked, 0);
    EXPECT_EQ(picture.current(false).has_value(), before.has_value());
    EXPECT_EQ(runner.runs, asked) << "nothing changed: the kept answers serve";

    ASSERT_EQ(runSettingsTool({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                               QStringLiteral("picture-uri"), QStringLiteral("file:///srv/pictures/new%20one.png")}), 0);
    const QString expected = QStringLiteral("/srv/pictures/new one.png");
    // The change signal arrives some time after the tool has ended, so the picture is asked
    // repeatedly. Until the signal is in, these calls use the kept answers and add no runs, which
    // is why the total can be checked exactly afterwards.
    EXPECT_TRUE(test::waitUntil([&] {
        const auto now = picture.current(false);
        return now && now->path == expected;
    }, 10000));
    EXPECT_EQ(runner.runs, 2 * asked) << "asked again once, after the change";
}

// A session started without a user bus (a bare startx) still has the desktop's
// settings: reading them needs no bus. dconf's database is a file, written here by
// dconf's own writer on a bus of the test's own that is gone before the picture is asked
// for; GSettings' key file is one too.
TEST(LinuxDesktopPicture, ReadsTheSettingsWhereTheSessionHasNoBus) {
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        GTEST_SKIP() << "no GSettings here";
    test::TempDir home;
    const QString config = home.file(QStringLiteral("config"));
    const QString runtime = home.file(QStringLiteral("run"));
    QDir().mkpath(runtime);
    const ScopedVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
    const ScopedVariable runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // Without a display, the D-Bus libraries cannot find or launch a session bus through X11,
    // which would defeat the point of this test.
    const ScopedVariable noDisplay("DISPLAY");
    const QString uri = QStringLiteral("file:///srv/pictures/no%20bus.png");

    const struct {
        const char* backend;
        std::function<void()> write;
    } stores[] = {
        {"dconf", [&] {
             // A skip or a failed assertion inside this function leaves just the function, not the
             // test. The loop that calls it has to look at the outcome itself.
             if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/ca.desrt.dconf.service"))) GTEST_SKIP() << "no dconf here";
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
             environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
             test::PrivateBus bus(true, environment);
             if (!bus.up()) GTEST_SKIP() << "no dbus-daemon here";
             const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
             ASSERT_EQ(runSettingsTool({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                        QStringLiteral("picture-uri"), uri}), 0);
         }},
        {"keyfile", [&] {
             // In GSettings' key file the group is the schema's path without its outer slashes,
             // and the value is written with its own quotes.
             home.write(QStringLiteral("config/glib-2.0/settings/keyfile"),
                        "[org/gnome/desktop/background]\npicture-uri='" + uri.toUtf8() + "'\n");
         }},
    };
    for (const auto& store : stores) {
        const ScopedVariable backend("GSETTINGS_BACKEND", store.backend);
        store.write();
        if (HasFatalFailure() || IsSkipped()) return;
        // Removed after the write, since dconf's writer needs a bus address. From here on the
        // settings tool inherits an environment without one.
        const ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS");
        const QString name = QStringLiteral("no-bus-") + QLatin1String(store.backend);
        {
            // The system's runner starts the real tool, so this also covers the tool's own reading
            // without a bus. Each store gets a connection name of its own.
            LinuxDesktopPicture picture(CommandRunner::system(),
                                        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + home.file(name), name), gnome);
            const std::optional<DesktopPicture::Picture> found = picture.current(false);
            ASSERT_TRUE(found) << store.backend;
            EXPECT_EQ(found->path, QStringLiteral("/srv/pictures/no bus.png")) << store.backend;
        }
        QDBusConnection::disconnectFromBus(name);
    }
}

TEST(LinuxDesktopPicture, WithoutASettingsServiceAsksAgainWhenTheSettingsFilesChange) {
    test::TempDir dir;
    const ScopedVariable config("XDG_CONFIG_HOME", QFile::encodeName(dir.file(QStringLiteral("config"))));
    test::FakeCommandRunner runner;
    {
        // With no bus there is no signal to wait for, so a change can be noticed from the settings
        // files alone. The config folder given above is empty at this point.
        LinuxDesktopPicture picture(answeringRunner(runner),
                                    QDBusConnection::connectToBus(QStringLiteral("unix:path=") + dir.file("no-bus"),
                                                                  QStringLiteral("picture-no-bus")),
                                    gnome);
        EXPECT_FALSE(picture.listening());
        ASSERT_TRUE(picture.current(false));
        // One reading takes two commands; the counts below build on that.
        ASSERT_EQ(runner.calls.size(), 2u);
        ASSERT_TRUE(picture.current(false));
        EXPECT_EQ(runner.calls.size(), 2u) << "nothing changed: the kept answers serve";

        // Each write a settings store makes: the next call asks again, the one after it not.
        const auto write = [&](const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
            // Makes the store's folder on the first write. The picture was created earlier, so it
            // must also notice files in folders that were not there when it started.
            QDir().mkpath(QFileInfo(path).path());
            // The file is closed when this function returns, so the bytes are written out before
            // the picture is asked again.
            QFile file(path);
            ASSERT_TRUE(file.open(mode));
            file.write(bytes);
        };
        const QString user = dir.file(QStringLiteral("config/dconf/user"));
        const QString keyfile = dir.file(QStringLiteral("config/glib-2.0/settings/keyfile"));
        // The steps build on each other: the file appears, grows in the same place, is replaced by
        // another file under the same name, and at last a different store's file appears.
        const std::pair<const char*, std::function<void()>> writes[] = {
            {"dconf's user database made", [&] { write(user, "GVariant", QIODevice::WriteOnly); }},
            {"dconf's user database grown in place", [&] { write(user, "more", QIODevice::Append); }},
            {"dconf's user database replaced",
             [&] {
                 write(user + QStringLiteral(".new"), "GVariant", QIODevice::WriteOnly);
                 // Puts the new file over the old one in a single step. QFile::rename would not do
                 // here, because it refuses a target that exists.
                 ASSERT_EQ(std::rename(QFile::encodeName(user + QStringLiteral(".new")), QFile::encodeName(user)), 0);
             }},
            {"GSettings' key file written", [&] { write(keyfile, "[org/gnome/desktop/background]\n", QIODevice::WriteOnly); }},
        };
        for (const auto& [what, change] : writes) {
            // Counted afresh for each change. The first call after it adds the two commands of one
            // reading, and the second adds nothing.
            const std::size_t before = runner.calls.size();
            change();
            ASSERT_TRUE(picture.current(false));
            EXPECT_EQ(runner.calls.size(), before + 2) << what;
            ASSERT_TRUE(picture.current(false));
            EXPECT_EQ(runner.calls.size(), before + 2) << what;
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("picture-no-bus"));

    // A bus where neither dconf nor the desktop portal answers.
    test::PrivateBus bus;
    if (!bus.up()) GTEST_SKIP() << "no dbus-daemon here";
    // A working bus is not enough to count as listening: some service that announces changes has
    // to be there.
    LinuxDesktopPicture picture(runner, bus.connect(QStringLiteral("picture")), gnome);
    EXPECT_FALSE(picture.listening());
}

TEST(LinuxDesktopPicture, TheDesktopPortalsSignalAlsoTellsOfAChange) {
    test::PrivateBus bus;
    if (!bus.up()) GTEST_SKIP() << "no dbus-daemon here";
    QDBusConnection portal = bus.connect(QStringLiteral("portal"));
    // The test plays the portal itself. It takes the service name before the picture is made, so
    // the picture finds an owner for it and reports that it is listening.
    ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    test::FakeCommandRunner runner;
    LinuxDesktopPicture picture(answeringRunner(runner), bus.connect(QStringLiteral("picture")), gnome);
    ASSERT_TRUE(picture.listening());
    ASSERT_TRUE(picture.current(false));
    ASSERT_TRUE(picture.current(false));
    EXPECT_EQ(runner.calls.size(), 2u);

    const auto announce = [&](const QString& nameSpace) {
        // The signal carries the namespace, the key and the new value wrapped in a variant. The
        // value is a dummy, since the picture is expected to ask the settings tool again and not
        // to take it from here.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << QStringLiteral("picture-uri") << QVariant::fromValue(QDBusVariant(QStringLiteral("x")));
        portal.send(signal);
    };
    // Another namespace's change, then a marker on the same connection: signals from one
    // sender are handled in order, so once the marker is in, the first one was handled.
    bool marked = false;
    GnomeSettingsWatch marker(bus.connect(QStringLiteral("picture")), QStringLiteral("org.example.marker"),
                              [&] { marked = true; });
    // The marker has added a subscription of its own, so it too must be in place before the first
    // signal is sent.
    bus.roundTrip(QStringLiteral("picture"));
    announce(QStringLiteral("org.freedesktop.appearance"));
    announce(QStringLiteral("org.example.marker"));
    ASSERT_TRUE(test::waitUntil([&] { return marked; }));
    ASSERT_TRUE(picture.current(false));
    EXPECT_EQ(runner.calls.size(), 2u) << "another namespace's change keeps the answers";

    announce(QStringLiteral("org.gnome.desktop.background"));
    // Handling the signal runs no command by itself; the next request does. The polling therefore
    // has to ask for the picture, and the count goes from 2 to 4 in one reading, then stays there.
    ASSERT_TRUE(test::waitUntil([&] {
        picture.current(false);
        return runner.calls.size() > 2;
    }));
    EXPECT_EQ(runner.calls.size(), 4u);
}

TEST(LinuxDesktopPicture, AToolThatCouldNotStartIsAskedAgain) {
    test::PrivateBus bus;
    if (!bus.up()) GTEST_SKIP() << "no dbus-daemon here";
    QDBusConnection portal = bus.connect(QStringLiteral("portal"));
    // With a service to listen to and no change announced, good answers would be kept. So a second
    // round of commands can come from the failed launch alone.
    ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    test::FakeCommandRunner runner;
    answeringRunner(runner);
    // A copy of the normal handler, taken before it is replaced, so that the new one can pass
    // calls on to it.
    const auto answer = runner.handler;
    bool launches = false;  // the first launch fails, as it does when no process can be made
    runner.handler = [&](const QString& path, const QStringList& arguments) {
        // A default result stands for a tool that never ran. It differs from exit code 1, with
        // which the normal handler says that a key is unknown: that is an answer, this is none.
        return launches ? answer(path, arguments) : ProcessResult{};
    };
    LinuxDesktopPicture picture(runner, bus.connect(QStringLiteral("picture")), gnome);
    ASSERT_TRUE(picture.listening());
    picture.current(false);
    // The number of attempts in the failed reading is left open; just the two commands of the
    // next, working one are fixed.
    const std::size_t asked = runner.calls.size();
    launches = true;
    const std::optional<DesktopPicture::Picture> now = picture.current(false);
    ASSERT_TRUE(now) << "the failed launch was not kept as the answer";
    EXPECT_EQ(now->path, QStringLiteral("/a.png"));
    EXPECT_EQ(runner.calls.size(), asked + 2);
}
