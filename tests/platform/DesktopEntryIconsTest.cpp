/*
 * Checks the icon lookup for running processes against .desktop files written into a temporary
 * user and system folder. A fake process source maps ids to executable paths; the lookup goes from
 * the id to the path, then to an entry by program name or window class, and ends at that entry's
 * Icon value or at nothing.
 */
#include "platform/linux/DesktopEntryIcons.h"
#include "support/FakeProcessSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(DesktopEntryIcons, ExecProgram) {
    // Arguments and folders are dropped. The quoted path stays whole despite its space, and after
    // env the assignment, -u and its argument FOO are skipped, so that obs is the result.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/blender %f"), QStringLiteral("blender")},
        {QStringLiteral("\"/opt/LM Studio/lm-studio\" --no-sandbox %U"), QStringLiteral("lm-studio")},
        {QStringLiteral("env GDK_BACKEND=x11 -u FOO /usr/bin/obs"), QStringLiteral("obs")},
        {QStringLiteral("krita"), QStringLiteral("krita")},
        {QString(), QString()},
    };
    for (const auto& [exec, program] : cases) EXPECT_EQ(DesktopEntryIcons::execProgram(exec), program) << exec.toStdString();
}

TEST(DesktopEntryIcons, MatchesByExecutableOrWindowClass) {
    test::TempDir dir;
    const QString user = dir.file(QStringLiteral("user/applications"));
    const QString system = dir.file(QStringLiteral("system/applications"));
    dir.write(QStringLiteral("system/applications/blender.desktop"),
              "[Desktop Entry]\nName=Blender\nExec=/usr/bin/blender %f\nIcon=blender\n"
              "[Desktop Action new]\nExec=other\nIcon=wrong\n");
    // AppRun differs from the running lm-studio, so this entry can be found just through its
    // window class.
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
    // The user's folder stands first in the list and so takes precedence when both folders have an
    // entry for blender.
    DesktopEntryIcons icons(processes, {user, system});

    EXPECT_EQ(icons.iconFor(10), QStringLiteral("/home/me/blender.svg"));
    EXPECT_EQ(icons.iconFor(11), QStringLiteral("/opt/lmstudio/icon.png"));  // by window class, any case
    EXPECT_EQ(icons.iconFor(12), std::nullopt);                              // an app without an icon
    EXPECT_EQ(icons.iconFor(13), std::nullopt);                              // path unreadable
    EXPECT_EQ(icons.iconFor(99), std::nullopt);                              // gone
}
