/*
 * Checks that a process id is resolved to its program path and user name on Linux, using this test
 * process as the known answer and ids that belong to nobody as the failing ones.
 */
#include "platform/linux/LinuxProcessIdentity.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace tavimo;

TEST(LinuxProcessIdentity, NamesTheExecutableAndTheUserOfAProcess) {
    const LinuxProcessIdentity identity;
    const std::int32_t self = ::getpid();
    EXPECT_EQ(identity.location(self), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(identity.user(self), QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
    // Linux checks no signatures of the programs it runs.
    EXPECT_EQ(identity.signature(*identity.location(self)), CodeSignature{});
}

TEST(LinuxProcessIdentity, AProcessThatIsGoneHasNoPathAndNoUser) {
    const LinuxProcessIdentity identity;
    // The last id lies above the highest one Linux hands out, so no process can hold it.
    for (const std::int32_t pid : {0, -1, 0x7ffffff0}) {
        EXPECT_EQ(identity.location(pid), std::nullopt) << pid;
        EXPECT_EQ(identity.user(pid), std::nullopt) << pid;
    }
}
