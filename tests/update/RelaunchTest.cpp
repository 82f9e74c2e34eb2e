/*
 * Runs a small script as the launcher, from a folder whose name holds quotes, a command
 * substitution and a semicolon, and reads back the path it was started with.
 */
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "update/Relaunch.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavimo;

// The tree's path reaches the shell as one word, whatever it holds.
TEST(Relaunch, StartsTheLauncherOfATreeWithAnyName) {
    test::TempDir dir;
    const QString tree = dir.file(QStringLiteral("My \"odd\" $(touch pwned); Tavimo+.app"));
    const QString marker = dir.file(QStringLiteral("started"));
    const QString launcher = dir.write(QStringLiteral("My \"odd\" $(touch pwned); Tavimo+.app/bin/tavimo"),
                                       "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/../../started\"\n");
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(startRelaunchShell(tree, QStringLiteral("0")));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(marker); }));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // The redirection creates the file before printf fills it, so waiting for the file alone could
    // read it while still empty.
    EXPECT_TRUE(test::waitUntil([&] { return started.size() > 0; }));
    EXPECT_EQ(QString::fromUtf8(started.readAll()), tree + QStringLiteral("/bin/tavimo"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("pwned"))));
}
