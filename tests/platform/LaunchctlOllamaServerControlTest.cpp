/*
 * Checks how the Ollama server is controlled on macOS: its variables go through launchctl, and a
 * restart quits the app, waits until the app and its server are gone and opens the app again.
 * FakeWorkspace plays the running apps, FakeCommandRunner the programs, and the sleep callback
 * only notes its milliseconds, so the waits take no time. Each test sets up these fakes before it
 * calls control() and afterwards reads what they recorded.
 */
#include "platform/macos/LaunchctlOllamaServerControl.h"

#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::macos;
using namespace tavimo::test;

namespace {

using App = OllamaWorkspace::App;
using Outcome = OllamaServerControl::RestartOutcome;

class FakeWorkspace final : public OllamaWorkspace {
public:
    QList<App> byIdentifier, byName;
    QString knownURL;
    int checksUntilQuit = 0;  // isTerminated answers false this many times
    OpenReport report = OpenReport::opened;
    QList<qint64> terminated;
    QStringList opened;

    QList<App> runningApps(const QString& id) override { return id == "com.electron.ollama" ? byIdentifier : QList<App>{}; }
    QList<App> runningAppsNamed(const QString& name) override { return name == "Ollama" ? byName : QList<App>{}; }
    QString applicationURL(const QString& id) override { return id == "com.electron.ollama" ? knownURL : QString(); }
    void terminate(const App& app) override { terminated << app.pid; }
    // Counts down on each call: 3 answers false three times and then true, 0 answers true at once.
    bool isTerminated(const App&) override { return checksUntilQuit-- <= 0; }
    OpenReport open(const QString& url, double seconds) override {
        EXPECT_EQ(seconds, 10);
        opened << url;
        return report;
    }
};

class LaunchctlOllama : public ::testing::Test {
protected:
    LaunchctlOllamaServerControl control() {
        // Every call makes a new object, so what lasts between calls is in the fixture's members.
        // Paths are looked up below the temporary folder, which is why a test writes the home's
        // files under "Users/me".
        return LaunchctlOllamaServerControl(runner, workspace, [this](int ms) { slept << ms; }, "/Users/me", temp.path());
    }
    int pgrepRuns() const {
        int n = 0;
        for (const auto& c : runner.calls) n += c.path == "/usr/bin/pgrep" && c.arguments == QStringList{"-x", "ollama"};
        return n;
    }
    TempDir temp;
    FakeWorkspace workspace;
    FakeCommandRunner runner;
    QList<int> slept;
};

TEST_F(LaunchctlOllama, SetsRemovesAndReadsEachVariableWithLaunchctl) {
    control().setEnvironment({{"OLLAMA_KEEP_ALIVE", "1h"}, {"OLLAMA_NUM_PARALLEL", std::nullopt}});
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[0].path, "/bin/launchctl");
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"setenv", "OLLAMA_KEEP_ALIVE", "1h"}));
    EXPECT_EQ(runner.calls[1].arguments, (QStringList{"unsetenv", "OLLAMA_NUM_PARALLEL"}));

    runner.calls.clear();
    // The line break launchctl prints is cut off, and a variable without a value reads as empty
    // text, which keeps the answers in step with the names.
    runner.processResults = {{0, "60m\n"}, {0, ""}};
    EXPECT_EQ(control().readEnvironment({"OLLAMA_KEEP_ALIVE", "OLLAMA_CONTEXT_LENGTH"}), (QStringList{"60m", ""}));
    EXPECT_EQ(runner.calls[1].arguments, (QStringList{"getenv", "OLLAMA_CONTEXT_LENGTH"}));
}

TEST_F(LaunchctlOllama, InstalledWhenTheFirstOfFourPathsExists) {
    EXPECT_FALSE(control().isInstalled());
    temp.write("Users/me/Applications/Ollama.app/Contents/Info.plist", "");
    EXPECT_TRUE(control().isInstalled());
}

TEST_F(LaunchctlOllama, NoAppAnywhereQuitsNothing) {
    EXPECT_EQ(control().restart(), Outcome::notFound);
    EXPECT_TRUE(workspace.terminated.isEmpty());
    EXPECT_TRUE(workspace.opened.isEmpty());
}

TEST_F(LaunchctlOllama, QuitsWaitsForTheServerAndReopensInTheBackground) {
    workspace.byIdentifier = {App{501, "file:///Applications/Ollama.app/"}};
    workspace.checksUntilQuit = 3;
    // The server is found twice; the third pgrep exits with 1, which means no match. The five
    // sleeps are thus three for the app and two for the server.
    runner.processResults = {{0, "777\n"}, {0, "777\n"}, {1, ""}};
    EXPECT_EQ(control().restart(), Outcome::restarted);
    EXPECT_EQ(workspace.terminated, QList<qint64>{501});
    EXPECT_EQ(pgrepRuns(), 3);
    EXPECT_EQ(slept, (QList<int>{200, 200, 200, 200, 200}));
    EXPECT_EQ(workspace.opened, QStringList{"file:///Applications/Ollama.app/"});
}

TEST_F(LaunchctlOllama, WaitsAreBounded) {
    workspace.byName = {App{9, ""}};
    workspace.knownURL = "file:///Applications/Ollama.app/";
    // More than the 50 checks allowed, so the app never counts as quit; the server's pgrep below
    // finds it every time as well. The restart must go on regardless. At 200 ms a step, 50 checks
    // are 10 s and 25 are 5 s.
    workspace.checksUntilQuit = 1000;
    runner.defaultResult = {0, "777\n"};
    workspace.report = OllamaWorkspace::OpenReport::none;
    EXPECT_EQ(control().restart(), Outcome::restarted) << "no report within 10 s counts as opened";
    EXPECT_EQ(slept.size(), 75) << "50 checks for the app, 25 for the server";
    EXPECT_EQ(workspace.opened, QStringList{"file:///Applications/Ollama.app/"}) << "the known location when the app gives none";
}

TEST_F(LaunchctlOllama, InstalledButNotRunningOpensIt) {
    workspace.knownURL = "file:///Applications/Ollama.app/";
    // With no app running and no server found, one pgrep is enough and nothing is slept away
    // before the open.
    runner.defaultResult = {1, ""};
    workspace.report = OllamaWorkspace::OpenReport::failed;
    EXPECT_EQ(control().restart(), Outcome::didNotReopen);
    EXPECT_TRUE(workspace.terminated.isEmpty());
    EXPECT_EQ(pgrepRuns(), 1);
}

} // namespace
