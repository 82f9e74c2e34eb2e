/*
 * Checks the macOS tools that inspect an app's signature and mount a disk image, both driven
 * through one fake command runner. The runner records the calls in order and answers with chosen
 * statuses, so one pass covers the command lines and how the statuses are read.
 */
#include "platform/macos/CodesignTools.h"
#include "platform/macos/HdiutilPackageImage.h"
#include "support/FakeCommandRunner.h"

#include <gtest/gtest.h>

using namespace tavimo;

// The exact command lines of the macOS checks, and what their exit statuses mean.
TEST(MacUpdateTools, CommandLinesAndStatuses) {
    test::FakeCommandRunner runner;
    // The blank and the plus sign show that a path is passed on as one argument, without quoting.
    const QString app = QStringLiteral("/tmp/w/mnt/Tavimo+ 2.app");
    runner.handler = [](const QString& path, const QStringList& args) {
        // Status 1 comes with text here, and signingDetails must return the text regardless.
        if (args.first() == QLatin1String("-dv")) return ProcessResult{1, QStringLiteral("TeamIdentifier=ABCDE12345\n")};
        if (path.endsWith(QLatin1String("spctl"))) return ProcessResult{3, QStringLiteral("rejected")};
        return ProcessResult{0, {}};
    };
    CodesignTools signing(runner);
    HdiutilPackageImage image(runner);
    EXPECT_EQ(signing.signingDetails(app), QStringLiteral("TeamIdentifier=ABCDE12345\n"));
    EXPECT_TRUE(signing.verifyStrict(app));
    EXPECT_FALSE(signing.assess(app));
    EXPECT_TRUE(image.attach(QStringLiteral("/tmp/w/update.dmg"), QStringLiteral("/tmp/w/mnt")));
    image.detach(QStringLiteral("/tmp/w/mnt"));

    // The order is that of the calls above; detach has no result to check, so its entry here is
    // its whole test.
    const std::vector<std::pair<QString, QStringList>> expected{
        {QStringLiteral("/usr/bin/codesign"), {"-dv", "--verbose=2", app}},
        {QStringLiteral("/usr/bin/codesign"), {"--verify", "--deep", "--strict", app}},
        {QStringLiteral("/usr/sbin/spctl"), {"-a", "-t", "exec", app}},
        {QStringLiteral("/usr/bin/hdiutil"),
         {"attach", "-nobrowse", "-readonly", "-noautoopen", "-mountpoint", "/tmp/w/mnt", "/tmp/w/update.dmg"}},
        {QStringLiteral("/usr/bin/hdiutil"), {"detach", "-force", "/tmp/w/mnt"}},
    };
    ASSERT_EQ(runner.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(runner.calls[i].path, expected[i].first) << i;
        EXPECT_EQ(runner.calls[i].arguments, expected[i].second) << i;
    }

    // From here every command fails. These calls come after the comparison because they would add
    // to the recorded list.
    runner.handler = [](const QString&, const QStringList&) { return ProcessResult{1, {}}; };
    EXPECT_FALSE(signing.verifyStrict(app));
    EXPECT_FALSE(image.attach(QStringLiteral("/tmp/w/update.dmg"), QStringLiteral("/tmp/w/mnt")));
}
