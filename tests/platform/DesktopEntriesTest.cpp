/*
 * Checks how running processes are matched to desktop entry files. Each test writes .desktop files
 * into a user and a system folder, adds processes with chosen executable paths to a fake source,
 * and asks by process id. A match goes by the program named in Exec or by the window class, and
 * the user's folder comes first. Icon lookup and app lookup differ on entries that menus do not
 * show.
 */
#include "platform/linux/DesktopEntries.h"
#include "support/FakeProcessSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(DesktopEntries, ExecProgram) {
    // The program is the last path part of the first real word. Quotes keep the space in "LM
    // Studio" inside one word, and after env both the assignment and -u with its argument FOO are
    // passed over, which leaves obs. An empty line gives an empty name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/blender %f"), QStringLiteral("blender")},
        {QStringLiteral("\"/opt/LM Studio/lm-studio\" --no-sandbox %U"), QStringLiteral("lm-studio")},
        {QStringLiteral("env GDK_BACKEND=x11 -u FOO /usr/bin/obs"), QStringLiteral("obs")},
        {QStringLiteral("krita"), QStringLiteral("krita")},
        {QString(), QString()},
    };
    for (const auto& [exec, program] : cases) EXPECT_EQ(DesktopEntries::execProgram(exec), program) << exec.toStdString();
}

TEST(DesktopEntries, MatchesByExecutableOrWindowClass) {
    test::TempDir dir;
    const QString user = dir.file(QStringLiteral("user/applications"));
    const QString system = dir.file(QStringLiteral("system/applications"));
    dir.write(QStringLiteral("system/applications/blender.desktop"),
              "[Desktop Entry]\nName=Blender\nExec=/usr/bin/blender %f\nIcon=blender\n"
              "[Desktop Action new]\nExec=other\nIcon=wrong\n");
    // Exec names AppRun while the process runs lm-studio, so the program name cannot match here.
    // StartupWMClass does, once case is ignored.
    dir.write(QStringLiteral("system/applications/lmstudio.desktop"),
              "[Desktop Entry]\nExec=/opt/lmstudio/AppRun\nStartupWMClass=LM-Studio\nIcon=/opt/lmstudio/icon.png\n");
    dir.write(QStringLiteral("system/applications/noicon.desktop"), "[Desktop Entry]\nExec=/usr/bin/htop\n");
    // The user's own entry for the same program wins.
    dir.write(QStringLiteral("user/applications/blender.desktop"),
              "[Desktop Entry]\nExec=blender\nIcon=/home/me/blender.svg\n");

    test::FakeProcessSource processes;
    processes.add(10, "/usr/bin/blender");
    processes.add(11, "/opt/lmstudio/lm-studio");
    processes.add(12, "/usr/bin/htop");
    processes.add(13, "");
    // The order of the folders is their precedence. Both blender entries name the same program,
    // and the one from the first folder supplies the icon.
    DesktopEntries icons(processes, {user, system});

    EXPECT_EQ(icons.iconFor(10), QStringLiteral("/home/me/blender.svg"));
    EXPECT_EQ(icons.iconFor(11), QStringLiteral("/opt/lmstudio/icon.png"));  // by window class, any case
    EXPECT_EQ(icons.iconFor(12), std::nullopt);                              // an app without an icon
    EXPECT_EQ(icons.iconFor(13), std::nullopt);                              // path unreadable
    EXPECT_EQ(icons.iconFor(99), std::nullopt);                              // gone
}

TEST(DesktopEntries, ShownEntriesAreTheRunningApps) {
    test::TempDir dir;
    const QString user = dir.file(QStringLiteral("user/applications"));
    const QString system = dir.file(QStringLiteral("system/applications"));
    // The identifier expected below is the file name without its .desktop ending, and the name is
    // the plain Name value, not the German one.
    dir.write(QStringLiteral("system/applications/org.mozilla.firefox.desktop"),
              "[Desktop Entry]\nName=Firefox\nName[de]=Feuerfuchs\nExec=/usr/lib/firefox/firefox %u\n");
    dir.write(QStringLiteral("system/applications/lmstudio.desktop"),
              "[Desktop Entry]\nName=LM Studio\nExec=/opt/lmstudio/AppRun\nStartupWMClass=LM-Studio\n");
    dir.write(QStringLiteral("system/applications/nameless.desktop"), "[Desktop Entry]\nExec=nameless\n");
    // NoDisplay keeps this entry from counting as an app, yet its icon must still be found for the
    // same process.
    dir.write(QStringLiteral("system/applications/helper.desktop"),
              "[Desktop Entry]\nName=Helper\nExec=helper\nNoDisplay=true\nIcon=helper\n");
    // The user's file has the same name and the same program. Its Hidden=true has to cover this
    // entry too; skipping just the hidden file would let the system's one show through.
    dir.write(QStringLiteral("system/applications/old.desktop"), "[Desktop Entry]\nName=Old\nExec=oldtool\n");
    // The user hides the system's entry for oldtool.
    dir.write(QStringLiteral("user/applications/old.desktop"), "[Desktop Entry]\nName=Old\nExec=oldtool\nHidden=true\n");

    test::FakeProcessSource processes;
    processes.add(10, "/usr/lib/firefox/firefox");
    processes.add(11, "/opt/lmstudio/lm-studio");
    processes.add(12, "/usr/bin/nameless");
    processes.add(13, "/usr/bin/helper");
    processes.add(14, "/usr/bin/oldtool");
    processes.add(15, "/usr/bin/bash");
    processes.add(16, "");
    DesktopEntries entries(processes, {user, system});

    const auto app = [&](std::int32_t pid) { return entries.app(pid); };
    // Stops the test here if there is no match, before the optional is dereferenced below.
    ASSERT_TRUE(app(10));
    EXPECT_TRUE(app(10)->regular);
    EXPECT_EQ(app(10)->bundleIdentifier, QStringLiteral("org.mozilla.firefox"));
    EXPECT_EQ(app(10)->localizedName, QStringLiteral("Firefox"));
    EXPECT_EQ(app(11)->bundleIdentifier, QStringLiteral("lmstudio"));  // by window class
    EXPECT_EQ(app(12)->bundleIdentifier, QStringLiteral("nameless"));
    // An entry without a Name still makes the process an app; just the name stays empty.
    EXPECT_EQ(app(12)->localizedName, std::nullopt);
    EXPECT_FALSE(app(13));  // not shown in menus
    EXPECT_EQ(entries.iconFor(13), QStringLiteral("helper"));
    EXPECT_FALSE(app(14));  // hidden by the user's own entry
    // Three ways to have no app: a program that no entry names, a process with an empty path, and
    // an id that was not added.
    EXPECT_FALSE(app(15));
    EXPECT_FALSE(app(16));
    EXPECT_FALSE(app(99));
}
