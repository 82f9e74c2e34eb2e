#include "platform/CommandRunner.h"
#include "platform/ToolErrors.h"
#include "platform/ToolPreview.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxProcessControl.h"
#include "platform/linux/QtProcessLauncher.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// The lines the app logs about the tools it starts, from any thread.
class ToolLog {
public:
    ToolLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(&ToolLog::handle);
    }
    ~ToolLog() { qInstallMessageHandler(previous_); }
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

    static QStringList taken() {
        const std::lock_guard hold(lock());
        return lines();
    }
    static bool has(const QString& line) { return taken().contains(line); }
    static void clear() {
        const std::lock_guard hold(lock());
        lines().clear();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QLatin1String(context.category) != QLatin1String("tavimo.tool")) return;
        const std::lock_guard hold(lock());
        lines() << text;
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_;
};

// The environment variables a test changes, put back afterwards.
class KeptEnvironment {
public:
    explicit KeptEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) kept_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~KeptEnvironment() {
        for (const Kept& k : kept_) k.set ? qputenv(k.name, k.value) : qunsetenv(k.name);
    }

private:
    struct Kept {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Kept> kept_;
};

QStringList shell(const QString& script) { return {QStringLiteral("-c"), script}; }

} // namespace

// Whichever way the app starts a program, what it writes to its error output lands in
// the app's log under its name, a line at a time. The runner joins it into the output
// its caller reads, as that caller asks.
TEST(ToolErrors, EveryStartedProgramsErrorLinesLandInTheLog) {
    ToolLog log;
    LinuxCommandRunner runner;
    QtProcessLauncher launcher;
    QObject context;
    LinuxProcessControl control;
    ToolPreview preview([](const QString& message) {
        return ToolLine{QStringLiteral("/bin/sh"), shell(QStringLiteral("echo \"%1\" >&2").arg(message))};
    });
    std::optional<std::int32_t> detached;
    const struct {
        const char* way;
        std::function<void(const QString& script)> start;
    } ways[] = {
        {"launcher", [&](const QString& script) {
             ASSERT_TRUE(launcher.launch({QStringLiteral("/bin/sh"), shell(script)}, &context, {[](const QByteArray&) {}, [] {}}));
         }},
        {"detached", [&](const QString& script) {
             detached = control.startDetached(QStringLiteral("sh"), shell(script));
             ASSERT_TRUE(detached);
         }},
    };
    for (const auto& w : ways) {
        const QString message = QStringLiteral("Failed to connect to bus: No such file or directory (%1)").arg(w.way);
        w.start(QStringLiteral("echo out; echo \"%1\" >&2; printf 'second\\tline' >&2").arg(message));
        EXPECT_TRUE(test::waitUntil([&] { return ToolLog::has(QStringLiteral("sh: second\\u0009line")); })) << w.way;
        EXPECT_TRUE(ToolLog::has(QStringLiteral("sh: ") + message)) << w.way;
        EXPECT_FALSE(ToolLog::taken().join(u'\n').contains(QLatin1String("out"))) << w.way << ": only the error output";
        ToolLog::clear();
    }
    // The detached program is reaped once it ends, not left as a zombie.
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(*detached)); }));

    preview.show(QStringLiteral("preview line"));
    EXPECT_TRUE(test::waitUntil([&] { return ToolLog::has(QStringLiteral("sh: preview line")); }));

    const ProcessResult joined = runner.runProcess(QStringLiteral("/bin/sh"), shell(QStringLiteral("echo oops >&2")));
    EXPECT_EQ(joined, (ProcessResult{0, QStringLiteral("oops\n")}));
}

namespace {
QStringList routedLines;
QStringList otherLines;
void keepRouted(QtMsgType, const QString& line) { routedLines << line; }
void keepOther(QtMsgType, const QMessageLogContext&, const QString& text) { otherLines << text; }
} // namespace

// The tools' lines leave the app by their own way (the system log in the app); the app's
// other messages go on to whatever took them before, and see none of the tools' lines.
TEST(ToolErrors, ToolLinesTakeTheirOwnWayOut) {
    routedLines.clear();
    otherLines.clear();
    const QtMessageHandler before = qInstallMessageHandler(&keepOther);
    routeToolLines(&keepRouted);
    ToolErrorLines(QStringLiteral("/usr/bin/systemd-inhibit")).add("Failed to connect to bus\n");
    qWarning("the app's own line");
    qInstallMessageHandler(before);

    EXPECT_EQ(routedLines, QStringList{QStringLiteral("systemd-inhibit: Failed to connect to bus")});
    EXPECT_EQ(otherLines, QStringList{QStringLiteral("the app's own line")});
}

// An opener ends at once, while the program it started (a viewer, a browser) may hold
// its error output for hours, past the app's own end: once the detached program has
// gone, the pipe is handed to the system's logger in a session of its own, so that no
// program is left writing into a pipe that nobody reads.
TEST(ToolErrors, WhatAProgramsChildWritesLaterGoesToTheSystemLogger) {
    ToolLog log;
    test::TempDir dir;
    const QString said = dir.file(QStringLiteral("logged"));
    const QString fifo = dir.file(QStringLiteral("go"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A stand-in logger that keeps its arguments and what it reads.
    const QString logger = dir.write(QStringLiteral("bin/logger"),
                                     "#!/bin/sh\nprintf '%s\\n' \"$*\" > \"$LOGGED.args\"\nexec cat > \"$LOGGED\"\n");
    ASSERT_TRUE(QFile::setPermissions(logger, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    KeptEnvironment environment({"PATH", "LOGGED"});
    qputenv("PATH", QFile::encodeName(dir.file(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
    qputenv("LOGGED", QFile::encodeName(said));

    LinuxProcessControl control;
    const std::optional<std::int32_t> pid = control.startDetached(
        QStringLiteral("sh"), shell(QStringLiteral("echo first >&2; (read x < '%1'; echo later >&2) & exit 0").arg(fifo)));
    ASSERT_TRUE(pid);
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(*pid)); }));
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(said); })) << "handed to the logger";
    EXPECT_TRUE(ToolLog::has(QStringLiteral("sh: first")));

    QFile go(fifo);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.write("\n");
    go.close();
    EXPECT_TRUE(test::waitUntil([&] {
        QFile f(said);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "later\n";
    }));
    QFile args(said + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "--tag sh --priority user.warning\n");
    EXPECT_FALSE(ToolLog::has(QStringLiteral("sh: later")));
}

TEST(ToolErrors, LinesAreWholeQuotedAndBounded) {
    ToolLog log;
    {
        ToolErrorLines lines(QStringLiteral("/usr/bin/busctl"));
        lines.add("first ha");
        lines.add("lf\n\n  \nsecond\x1b[31m\nunfinished");
        EXPECT_EQ(ToolLog::taken(), (QStringList{QStringLiteral("busctl: first half"), QStringLiteral("busctl: second\\u001b[31m")}));
        lines.finish();
        EXPECT_EQ(ToolLog::taken().last(), QStringLiteral("busctl: unfinished"));
    }
    // A line that never ends is logged cut short, and not kept on growing.
    ToolLog::clear();
    ToolErrorLines flood(QStringLiteral("noisy"));
    flood.add(QByteArray(5000, 'x'));
    flood.add("tail\n");
    flood.finish();
    EXPECT_EQ(ToolLog::taken(), (QStringList{QStringLiteral("noisy: ") + QString(400, u'x') + QChar(0x2026),
                                             QStringLiteral("noisy: tail")}));
}

// A tool that talks to the user's session bus is not started where there is none:
// neither the runner, nor a detached start, nor the launcher run it then.
TEST(ToolErrors, AToolThatNeedsAUserBusStartsOnlyWhereOneIs) {
    const struct {
        const char* program;
        QStringList arguments;
        bool needs;
    } table[] = {
        {"/usr/bin/systemctl", {"--user", "show", "ollama.service"}, true},
        {"/usr/bin/systemctl", {"suspend"}, false},
        {"busctl", {"--user", "list"}, true},
        {"/usr/bin/busctl", {"list"}, false},
        {"/usr/bin/gsettings", {"get", "org.gnome.desktop.background", "picture-uri"}, true},
        {"gdbus", {"introspect"}, true},
        {"dconf", {"read", "/x"}, true},
        {"/usr/bin/systemd-inhibit", {"--list"}, false},
        {"/usr/bin/gsettings-like", {}, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(needsUserBus(QString::fromLatin1(row.program), row.arguments), row.needs) << row.program;

    KeptEnvironment kept{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    test::TempDir dir;
    const QString runtime = dir.file(QStringLiteral("run"));
    QDir().mkpath(runtime);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // Stand-ins named as the bus tools, which leave a mark when they run.
    const QString gsettings = dir.write(QStringLiteral("bin/gsettings"), "#!/bin/sh\necho ran >> \"$0.ran\"\n");
    const QString systemctl = dir.write(QStringLiteral("bin/systemctl"), "#!/bin/sh\necho ran >> \"$0.ran\"\n");
    for (const QString& tool : {gsettings, systemctl})
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LinuxCommandRunner runner;
    LinuxProcessControl control;
    QtProcessLauncher launcher;
    QObject context;
    const QStringList user{QStringLiteral("--user"), QStringLiteral("show")};

    ToolLog log;
    EXPECT_FALSE(userBusPresent());
    EXPECT_EQ(runner.runProcess(gsettings, {QStringLiteral("get")}), ProcessResult{});
    EXPECT_FALSE(control.startDetached(systemctl, user));
    EXPECT_FALSE(launcher.launch({systemctl, user}, &context, {[](const QByteArray&) {}, [] {}}));
    // Without --user systemctl needs no user bus.
    EXPECT_EQ(runner.runProcess(systemctl, {QStringLiteral("suspend")}).status, 0);
    EXPECT_FALSE(QFile::exists(gsettings + QStringLiteral(".ran")));
    EXPECT_EQ(QFile(systemctl + QStringLiteral(".ran")).size(), 4) << "only the run without --user";
    EXPECT_TRUE(ToolLog::has(QStringLiteral("gsettings: not started, as this session has no user bus")));

    // A bus listening at $XDG_RUNTIME_DIR/bus, or one named in the environment, is one.
    const int bus = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray busPath = QFile::encodeName(runtime + QStringLiteral("/bus"));
    ASSERT_LT(std::size_t(busPath.size()), sizeof address.sun_path);
    std::copy(busPath.begin(), busPath.end(), address.sun_path);
    ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(userBusPresent());
    EXPECT_EQ(runner.runProcess(gsettings, {QStringLiteral("get")}).status, 0);
    EXPECT_TRUE(QFile::exists(gsettings + QStringLiteral(".ran")));
    ::close(bus);
    QFile::remove(runtime + QStringLiteral("/bus"));
    EXPECT_FALSE(userBusPresent());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    EXPECT_TRUE(userBusPresent());
}
