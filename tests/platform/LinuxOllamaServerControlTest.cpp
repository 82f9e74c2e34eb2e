/*
 * Checks how LinuxOllamaServerControl finds, reads, configures and restarts the Ollama server
 * without touching a real one. Machine holds the state of a pretend computer and answers systemctl
 * and pgrep from it, FakeCommandRunner records the calls, and files live under temporary home and
 * root folders. A test sets the machine's state, calls the control, then compares its answers, the
 * recorded calls and the written files. The main difference under test is who runs the server: a
 * user service is changed at once, a system service holds the change until a restart asks for a
 * password, and a server started by hand is only read.
 */
#include "platform/linux/LinuxOllamaServerControl.h"

#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

using Mode = LinuxOllamaServerControl::Mode;
using Outcome = OllamaServerControl::RestartOutcome;
using Variable = OllamaServerControl::Variable;

// readEnvironment answers in this order, one string per name, so the expected lists below must
// keep the same five positions.
const QStringList readNames{"OLLAMA_KEEP_ALIVE", "OLLAMA_FLASH_ATTENTION", "OLLAMA_KV_CACHE_TYPE",
                            "OLLAMA_MAX_LOADED_MODELS", "OLLAMA_CONTEXT_LENGTH"};

// A variable without a value is to be unset, which is not the same as an empty value; dropIn
// refuses the latter.
QList<Variable> hourAndCache() {
    return {{"OLLAMA_KEEP_ALIVE", "1h"}, {"OLLAMA_FLASH_ATTENTION", "1"}, {"OLLAMA_KV_CACHE_TYPE", "q8_0"},
            {"OLLAMA_MAX_LOADED_MODELS", std::nullopt}, {"OLLAMA_NUM_PARALLEL", std::nullopt},
            {"OLLAMA_CONTEXT_LENGTH", "8192"}};
}

// systemctl and pgrep as a machine would answer them.
struct Machine {
    bool userUnit = false;
    bool systemUnit = false;
    QString handPID;          // pgrep's answer
    bool active = true;
    int restartStatus = 0;
    QString userShow;         // `systemctl --user show` of Environment/UnsetEnvironment
    QString systemShow;

    // Statuses follow the real tools: pgrep exits with 1 when nothing matches, and is-active with
    // 3 when the unit is not running. An unexpected program gets -1, so a wrong path shows up as a
    // failure.
    ProcessResult answer(const QString& path, const QStringList& args) const {
        if (path == "/usr/bin/pgrep") return handPID.isEmpty() ? ProcessResult{1, {}} : ProcessResult{0, handPID + "\n"};
        if (path != "/usr/bin/systemctl") return {-1, {}};
        const bool user = args.value(0) == "--user";
        const QStringList rest = user ? args.mid(1) : args;
        const bool loaded = user ? userUnit : systemUnit;
        // Tested before the "show" branch, so that a show asking for LoadState gets the load state
        // and not the environment. The status is 0 even for a missing unit, so only the text tells
        // the two apart.
        if (rest.contains("--property=LoadState")) return {0, loaded ? "loaded\n" : "not-found\n"};
        if (rest.value(0) == "show") return {0, user ? userShow : systemShow};
        if (rest.value(0) == "is-active") return {active ? 0 : 3, active ? "active\n" : "failed\n"};
        if (rest.value(0) == "restart") return {restartStatus, {}};
        if (rest.value(0) == "daemon-reload") return {0, {}};
        return {1, "unknown"};
    }
};

class LinuxOllamaControl : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler looks at machine when a command runs, so a test can change the state after
        // building its control.
        runner.handler = [this](const QString& p, const QStringList& a) { return machine.answer(p, a); };
    }
    // Makes a new control on each call. Values held for a later restart live in the object, so
    // tests that follow setEnvironment with restart keep one in a variable.
    LinuxOllamaServerControl control() { return LinuxOllamaServerControl(runner, temp.file("home"), temp.file("root")); }
    // Compares the whole argument list but not the program's path. Commands run with a password
    // are recorded in adminCalls and are not found here.
    bool ran(const QStringList& args) const {
        for (const auto& c : runner.calls)
            if (c.arguments == args) return true;
        return false;
    }

    TempDir temp;
    Machine machine;
    FakeCommandRunner runner;
};

TEST_F(LinuxOllamaControl, FindsHowTheServerRuns) {
    // The rows remove one sign at a time to fix the precedence: user unit, then system unit, then
    // a running process.
    struct Case { bool user, system; QString pid; Mode mode; };
    for (const Case& c : {Case{true, true, "12", Mode::userService}, Case{false, true, "12", Mode::systemService},
                          Case{false, false, "12", Mode::byHand}, Case{false, false, "", Mode::none}}) {
        machine.userUnit = c.user;
        machine.systemUnit = c.system;
        machine.handPID = c.pid;
        EXPECT_EQ(control().mode(), c.mode);
    }
}

TEST_F(LinuxOllamaControl, InstalledWhenTheProgramIsOnDisk) {
    EXPECT_FALSE(control().isInstalled());
    // An empty file is enough: it is looked for under the given root and not run.
    temp.write("root/usr/local/bin/ollama", "");
    EXPECT_TRUE(control().isInstalled());
}

TEST_F(LinuxOllamaControl, DropInSetsAndUnsetsEachVariable) {
    EXPECT_EQ(LinuxOllamaServerControl::dropIn(hourAndCache()),
              QString("# Ollama speed settings chosen in Tavimo.\n[Service]\n"
                      "Environment=\"OLLAMA_KEEP_ALIVE=1h\"\n"
                      "Environment=\"OLLAMA_FLASH_ATTENTION=1\"\n"
                      "Environment=\"OLLAMA_KV_CACHE_TYPE=q8_0\"\n"
                      "UnsetEnvironment=OLLAMA_MAX_LOADED_MODELS\n"
                      "UnsetEnvironment=OLLAMA_NUM_PARALLEL\n"
                      "Environment=\"OLLAMA_CONTEXT_LENGTH=8192\"\n"));
}

TEST_F(LinuxOllamaControl, RefusesNamesAndValuesItDoesNotWrite) {
    // OLLAMA_HOST shows that the prefix alone does not admit a name. A quote or line break in a
    // value would end the assignment and add a line of its own to the unit file.
    for (const Variable& bad : {Variable{"PATH", "/tmp"}, Variable{"OLLAMA_HOST", "0.0.0.0"},
                                Variable{"OLLAMA_KEEP_ALIVE", "1h\"\nExecStartPre=/bin/rm"},
                                Variable{"OLLAMA_CONTEXT_LENGTH", "1; reboot"}, Variable{"OLLAMA_KEEP_ALIVE", ""}}) {
        EXPECT_FALSE(LinuxOllamaServerControl::dropIn({bad}).has_value()) << bad.name.toStdString();
    }
    // A user unit is the case where a drop-in is written directly, so a missing file here shows
    // that the value was refused.
    machine.userUnit = true;
    control().setEnvironment({{"OLLAMA_KEEP_ALIVE", "1h'; rm -rf ~; '"}});
    EXPECT_FALSE(QFile::exists(control().userDropInPath()));
}

TEST_F(LinuxOllamaControl, UserServiceWritesItsDropInReloadsAndRestartsWithoutAPrompt) {
    machine.userUnit = true;
    LinuxOllamaServerControl c = control();
    EXPECT_TRUE(c.canWriteEnvironment());
    EXPECT_TRUE(c.setEnvironment(hourAndCache()));
    QFile file(c.userDropInPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), *LinuxOllamaServerControl::dropIn(hourAndCache()));
    // systemd does not see a new drop-in until it reloads its unit files, so a restart alone would
    // keep the old environment.
    EXPECT_TRUE(ran({"--user", "daemon-reload"}));

    EXPECT_EQ(c.restart(), Outcome::restarted);
    EXPECT_TRUE(ran({"--user", "restart", "ollama.service"}));
    EXPECT_TRUE(runner.adminCalls.empty());
    // The restart command can fail, or succeed and leave the service inactive. Both must be
    // reported as didNotReopen, so the control has to check is-active after the restart.
    machine.restartStatus = 1;
    EXPECT_EQ(c.restart(), Outcome::didNotReopen);
    machine.restartStatus = 0;
    machine.active = false;
    EXPECT_EQ(c.restart(), Outcome::didNotReopen);
}

TEST_F(LinuxOllamaControl, ServiceEnvironmentIsReadFromSystemctl) {
    machine.userUnit = true;
    // The cache type is set and also unset, and the unset wins, so its place is empty just like
    // the variable that never appears.
    machine.userShow = "Environment=PATH=/usr/bin \"OLLAMA_KEEP_ALIVE=60m\" OLLAMA_FLASH_ATTENTION=1 "
                       "OLLAMA_KV_CACHE_TYPE=q8_0 OLLAMA_CONTEXT_LENGTH=4096\n"
                       "UnsetEnvironment=OLLAMA_KV_CACHE_TYPE\n";
    EXPECT_EQ(control().readEnvironment(readNames), (QStringList{"60m", "1", "", "", "4096"}));
}

TEST_F(LinuxOllamaControl, ParsesQuotedAssignments) {
    // An UnsetEnvironment item may be a bare name or an exact NAME=value. B is 2, so unsetting B=3
    // leaves it alone. Lines without a usable name are ignored.
    const auto env = LinuxOllamaServerControl::parseShow(
        "Environment=\"A=one two\" B=2 \"C=say \\\"hi\\\"\"\nUnsetEnvironment=B=3 D\n");
    EXPECT_EQ(env.value("A"), "one two");
    EXPECT_EQ(env.value("B"), "2") << "only the exact assignment B=3 is unset";
    EXPECT_EQ(env.value("C"), "say \"hi\"");
    EXPECT_TRUE(LinuxOllamaServerControl::parseShow("garbage\n=\n").isEmpty());
}

TEST_F(LinuxOllamaControl, SystemServiceWritesAndRestartsInOnePrompt) {
    machine.systemUnit = true;
    machine.systemShow = "Environment=\"PATH=/usr/bin\" OLLAMA_KEEP_ALIVE=-1\n";
    LinuxOllamaServerControl c = control();
    EXPECT_FALSE(c.canWriteEnvironment()) << "only with a password";
    // False means "not in effect yet" here: the values wait in c until restart.
    EXPECT_FALSE(c.setEnvironment(hourAndCache())) << "held for the restart's prompt, not written";
    EXPECT_TRUE(runner.adminCalls.empty()) << "choosing asks for no password";
    EXPECT_EQ(c.readEnvironment(readNames), (QStringList{"-1", "", "", "", ""}))
        << "the values held for the prompt are not the service's yet";

    EXPECT_EQ(c.restart(), Outcome::restarted);
    ASSERT_EQ(runner.adminCalls.size(), 1u);
    // The write, the reload and the restart form one shell line, so there is one prompt, and &&
    // stops the restart when the write fails. Each drop-in line is its own quoted printf argument.
    // The path is the real /etc one, not the temporary root, as the fake runner only records the
    // line.
    EXPECT_EQ(runner.adminCalls[0], QStringList{
        "mkdir -p '/etc/systemd/system/ollama.service.d' && "
        "printf '%s\\n' '# Ollama speed settings chosen in Tavimo.' '[Service]' "
        "'Environment=\"OLLAMA_KEEP_ALIVE=1h\"' 'Environment=\"OLLAMA_FLASH_ATTENTION=1\"' "
        "'Environment=\"OLLAMA_KV_CACHE_TYPE=q8_0\"' 'UnsetEnvironment=OLLAMA_MAX_LOADED_MODELS' "
        "'UnsetEnvironment=OLLAMA_NUM_PARALLEL' 'Environment=\"OLLAMA_CONTEXT_LENGTH=8192\"' "
        "> '/etc/systemd/system/ollama.service.d/tavimo.conf' && "
        "/usr/bin/systemctl daemon-reload && /usr/bin/systemctl restart ollama.service"});

    EXPECT_EQ(c.readEnvironment(readNames), (QStringList{"-1", "", "", "", ""})) << "written: systemctl answers again";
    // The held values were used up by the first restart, so the second line has no write in it.
    EXPECT_EQ(c.restart(), Outcome::restarted);
    EXPECT_EQ(runner.adminCalls[1], QStringList{"/usr/bin/systemctl restart ollama.service"});
}

// A dismissed prompt writes and restarts nothing, and holds nothing over for a later restart.
TEST_F(LinuxOllamaControl, ACancelledPromptKeepsNothing) {
    machine.systemUnit = true;
    machine.systemShow = "Environment=OLLAMA_KEEP_ALIVE=-1\n";
    LinuxOllamaServerControl c = control();
    c.setEnvironment(hourAndCache());
    // The results are used in order: the first restart is cancelled, the second fails and counts
    // as didNotReopen.
    runner.adminResults = {AdminOutcome::cancelled(), AdminOutcome::failed(QString("Job for ollama.service failed."))};
    EXPECT_EQ(c.restart(), Outcome::cancelled);
    EXPECT_EQ(c.readEnvironment(readNames), (QStringList{"-1", "", "", "", ""}));
    EXPECT_EQ(c.restart(), Outcome::didNotReopen);
    EXPECT_EQ(runner.adminCalls[1], QStringList{"/usr/bin/systemctl restart ollama.service"})
        << "a later restart writes no drop-in";
}

TEST_F(LinuxOllamaControl, AServerStartedByHandIsReadButNotChanged) {
    machine.handPID = "4242";
    // The environ entries end in NUL, so the length is given: 13 + 22 + 27 = 62 bytes. Without it
    // the array would stop after HOME.
    temp.write("root/proc/4242/environ", QByteArray("HOME=/home/u\0OLLAMA_KEEP_ALIVE=-1s\0OLLAMA_CONTEXT_LENGTH=2048\0", 62));
    LinuxOllamaServerControl c = control();
    EXPECT_EQ(c.readEnvironment(readNames), (QStringList{"-1s", "", "", "", "2048"}));
    EXPECT_FALSE(c.canWriteEnvironment());
    EXPECT_FALSE(c.setEnvironment(hourAndCache()));
    EXPECT_EQ(c.handRestart(), OllamaServerControl::HandRestart::shellLine);
    EXPECT_FALSE(QFile::exists(c.userDropInPath()));
    EXPECT_FALSE(c.isAppRunning());
    // There is no unit to restart, so the answer is notFound even though a process is running;
    // handRestart tells the caller to show a shell line instead.
    EXPECT_EQ(c.restart(), Outcome::notFound);
    EXPECT_TRUE(runner.adminCalls.empty());
}

TEST_F(LinuxOllamaControl, NoServerAtAll) {
    LinuxOllamaServerControl c = control();
    // With no server the answer still has one empty string per name, so callers can index it by
    // position.
    EXPECT_EQ(c.readEnvironment(readNames), (QStringList{"", "", "", "", ""}));
    EXPECT_FALSE(c.isAppRunning());
    EXPECT_EQ(c.restart(), Outcome::notFound);
}

} // namespace
