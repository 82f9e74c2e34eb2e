#include "platform/CommandRunner.h"
#include "platform/ToolErrors.h"
#include "platform/ToolPreview.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxProcessControl.h"
#include "platform/linux/QtProcessLauncher.h"
#include "platform/linux/ToolSpawn.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

#include <fcntl.h>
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

// What a tool the app runs for itself writes to its error output lands in the app's
// log under its name, a line at a time; the runner joins it into the output its caller
// reads, as that caller asks. A program opened for the user is not the app's to read.
TEST(ToolErrors, ErrorLinesOfTheAppsOwnToolsLandInTheLog) {
    ToolLog log;
    LinuxCommandRunner runner;
    QtProcessLauncher launcher;
    QObject context;
    const QString message = QStringLiteral("Failed to connect to bus: No such file or directory");
    ASSERT_TRUE(launcher.launch(
        {QStringLiteral("/bin/sh"), shell(QStringLiteral("echo out; echo \"%1\" >&2; printf 'second\\tline' >&2").arg(message))},
        &context, {[](const QByteArray&) {}, [] {}}));
    EXPECT_TRUE(test::waitUntil([&] { return ToolLog::has(QStringLiteral("sh: second\\u0009line")); }));
    EXPECT_TRUE(ToolLog::has(QStringLiteral("sh: ") + message));
    EXPECT_FALSE(ToolLog::taken().join(u'\n').contains(QLatin1String("out"))) << "only the error output";

    const ProcessResult joined = runner.runProcess(QStringLiteral("/bin/sh"), shell(QStringLiteral("echo oops >&2")));
    EXPECT_EQ(joined, (ProcessResult{0, QStringLiteral("oops\n")}));

    // A detached program is reaped once it ends, not left as a zombie.
    LinuxProcessControl control;
    const std::optional<std::int32_t> detached = control.startDetached(QStringLiteral("sh"), shell(QStringLiteral("exit 0")));
    ASSERT_TRUE(detached);
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(*detached)); }));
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

namespace {

// What opened a program for the user: the opener's process id, and how the opening side
// goes (the preview object destroyed, the app quitting).
struct Opened {
    pid_t opener;
    std::function<void()> letGo;
};

// The app as a process of its own (a copy of this one) that opens the program detached
// and quits when told.
Opened openFromAnApp(const QString& opener, const QStringList& arguments) {
    int report[2];
    int quit[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(quit, O_CLOEXEC) != 0) return {-1, [] {}};
    const pid_t app = ::fork();
    if (app == 0) {
        ::close(report[0]);
        ::close(quit[1]);
        const pid_t pid = startDetachedTool(opener, arguments).value_or(-1);
        (void)!::write(report[1], &pid, sizeof pid);
        char go;
        (void)!::read(quit[0], &go, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(quit[0]);
    pid_t pid = -1;
    if (app < 0 || ::read(report[0], &pid, sizeof pid) != sizeof pid) pid = -1;
    ::close(report[0]);
    return {pid, [app, quit = quit[1]] {
                ::close(quit);
                while (app > 0 && ::waitpid(app, nullptr, 0) < 0 && errno == EINTR) {}
            }};
}

bool ended(pid_t pid) {
    const char state = test::ChildProcess::state(pid);
    return state == '?' || state == 'Z';
}

} // namespace

// A program the app opens for the user (the viewer an opener starts) is the user's: it
// lives on after its opener ended and after what opened it is gone (the preview, the
// app itself), whatever it writes to its error output, and no session of the app's
// reaches it (a terminal's interrupt). Openers as the desktops have them: one that starts
// the viewer and ends at once (gio open, kde-open), one that waits for it (xdg-open under
// a plain window manager).
TEST(OpenedPrograms, AViewerOutlivesItsOpenerAndWhatOpenedIt) {
    test::TempDir dir;
    // The viewer tells its process id, waits for the go-ahead, then writes warning after
    // warning and records how that went: 141 is a death by SIGPIPE.
    dir.write(QStringLiteral("bin/viewer"), "#!/bin/sh\n"
                                            "echo $$ > \"$2.pid\"\n"
                                            "read go < \"$1\"\n"
                                            "(for i in 1 2 3 4 5 6 7 8; do echo \"viewer: warning $i\" >&2; done)\n"
                                            "echo \"status $?\" > \"$2\"\n");
    dir.write(QStringLiteral("bin/leaves"), "#!/bin/sh\n\"$(dirname \"$0\")/viewer\" \"$@\" &\n");
    dir.write(QStringLiteral("bin/waits"), "#!/bin/sh\n\"$(dirname \"$0\")/viewer\" \"$@\"\n");
    for (const char* name : {"bin/viewer", "bin/leaves", "bin/waits"})
        ASSERT_TRUE(QFile::setPermissions(dir.file(QString::fromLatin1(name)),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const struct {
        const char* way;
        std::function<Opened(const QString& opener, const QStringList& arguments)> open;
    } ways[] = {
        {"preview", [](const QString& opener, const QStringList& arguments) {
             auto preview = std::make_shared<ToolPreview>([=](const QString&) { return ToolLine{opener, arguments}; });
             preview->show(QStringLiteral("/home/al/film.mov"), {});
             QProcess* running = preview->running();
             const pid_t pid = running && running->waitForStarted(5000) ? pid_t(running->processId()) : -1;
             return Opened{pid, [preview]() mutable { preview.reset(); }};
         }},
        {"open, then the app quits", &openFromAnApp},
    };
    int round = 0;
    for (const auto& w : ways) {
        for (const char* opener : {"leaves", "waits"}) {
            const std::string what = std::string(w.way) + ", opener that " + opener;
            const QString go = dir.file(QStringLiteral("go%1").arg(round));
            const QString record = dir.file(QStringLiteral("record%1").arg(round++));
            ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
            Opened opened = w.open(dir.file(QStringLiteral("bin/") + QLatin1String(opener)), {go, record});
            ASSERT_GT(opened.opener, 0) << what;
            // The viewer runs once it holds the go-ahead's reading end.
            int goAhead = -1;
            ASSERT_TRUE(test::waitUntil([&] {
                goAhead = ::open(QFile::encodeName(go).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return goAhead >= 0;
            })) << what;
            if (opener == std::string_view("leaves")) {
                EXPECT_TRUE(test::waitUntil([&] { return ended(opened.opener); })) << what;
            }
            opened.letGo();

            QFile pidFile(record + QStringLiteral(".pid"));
            ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << what;
            const pid_t viewer = pidFile.readAll().trimmed().toInt();
            EXPECT_NE(::getsid(viewer), ::getsid(0)) << what << ": the viewer is in the app's session";
            ASSERT_EQ(::write(goAhead, "\n", 1), 1);
            ::close(goAhead);
            QByteArray said;
            EXPECT_TRUE(test::waitUntil([&] {
                QFile f(record);
                said = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                return said.endsWith('\n');
            })) << what;
            EXPECT_EQ(said.toStdString(), "status 0\n") << what << " (141: killed by SIGPIPE)";
        }
    }
}

// Where journald runs, an opened program's error lines go into a journal stream of their
// own, which journald reads whatever becomes of the app: the stream opens with the
// header journald reads (identifier, unit, priority, level prefix, three forwards), and
// the program's lines follow as it wrote them. Here a listening socket of the test's own
// stands in for journald's.
TEST(OpenedPrograms, ErrorLinesGoToAJournalStream) {
    test::TempDir dir;
    const QByteArray socketPath = QFile::encodeName(dir.file(QStringLiteral("stdout")));
    EXPECT_EQ(journalStream(socketPath, QStringLiteral("/usr/bin/xdg-open")), -1) << "none listens yet";

    const int journal = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(journal, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(journal, 1), 0);
    const int stream = journalStream(socketPath, QStringLiteral("/usr/bin/xdg-open"));
    ASSERT_GE(stream, 0);
    const int taken = ::accept4(journal, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(taken, 0);
    ::close(journal);

    ToolArguments tool(QStringLiteral("/bin/sh"), shell(QStringLiteral("echo 'Gtk-WARNING: no theme' >&2; echo second >&2")));
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = spawnTool(tool, {nothing, nothing, stream, true});
    ::close(nothing);
    ::close(stream);
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    QByteArray read;
    char buffer[256];
    for (ssize_t n; (n = ::read(taken, buffer, sizeof buffer)) > 0;) read.append(buffer, n);
    ::close(taken);
    EXPECT_EQ(read.toStdString(), "xdg-open\n\n4\n0\n0\n0\n0\nGtk-WARNING: no theme\nsecond\n");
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

// A tool run that needs the user's session bus is not started where there is none:
// neither the runner, nor a detached start, nor the launcher run it then. Reading a
// setting needs no bus (dconf's database and GSettings' key file are files): it runs.
TEST(ToolErrors, AToolThatNeedsAUserBusStartsOnlyWhereOneIs) {
    KeptEnvironment kept{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND"};
    qunsetenv("GSETTINGS_BACKEND");
    const struct {
        const char* program;
        QStringList arguments;
        bool needs;
    } table[] = {
        {"/usr/bin/systemctl", {"--user", "show", "ollama.service"}, true},
        {"/usr/bin/systemctl", {"suspend"}, false},
        {"busctl", {"--user", "list"}, true},
        {"/usr/bin/busctl", {"list"}, false},
        {"/usr/bin/gsettings", {"get", "org.gnome.desktop.background", "picture-uri"}, false},
        {"gsettings", {"list-recursively"}, false},
        {"gsettings", {"--schemadir", "set", "get", "a", "b"}, false},
        {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", "''"}, true},
        {"gsettings", {"--schemadir", "/s", "reset", "a", "b"}, true},
        {"gsettings", {"monitor", "org.gnome.desktop.background"}, true},
        {"gdbus", {"introspect", "--session", "--dest", "a"}, true},
        {"gdbus", {"call", "--system", "--dest", "a"}, false},
        {"dconf", {"read", "/x"}, false},
        {"/usr/bin/dconf", {"dump", "/"}, false},
        {"dconf", {"write", "/x", "1"}, true},
        {"dconf", {"watch", "/"}, true},
        {"/usr/bin/systemd-inhibit", {"--list"}, false},
        {"/usr/bin/gsettings-like", {}, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(needsUserBus(QString::fromLatin1(row.program), row.arguments), row.needs)
            << row.program << " " << row.arguments.join(u' ').toStdString();
    // GSettings' key file takes writes without a bus too.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    EXPECT_FALSE(needsUserBus(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("a")}));
    qunsetenv("GSETTINGS_BACKEND");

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
    const QStringList write{QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                            QStringLiteral("picture-uri"), QStringLiteral("''")};

    ToolLog log;
    EXPECT_FALSE(userBusPresent());
    EXPECT_EQ(runner.runProcess(gsettings, write), ProcessResult{});
    EXPECT_EQ(runner.runProcess(gsettings, {QStringLiteral("get")}).status, 0) << "a read needs no bus";
    EXPECT_FALSE(control.startDetached(systemctl, user));
    EXPECT_FALSE(launcher.launch({systemctl, user}, &context, {[](const QByteArray&) {}, [] {}}));
    // Without --user systemctl needs no user bus.
    EXPECT_EQ(runner.runProcess(systemctl, {QStringLiteral("suspend")}).status, 0);
    EXPECT_EQ(QFile(gsettings + QStringLiteral(".ran")).size(), 4) << "only the read";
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
    EXPECT_EQ(runner.runProcess(gsettings, write).status, 0);
    EXPECT_EQ(QFile(gsettings + QStringLiteral(".ran")).size(), 8);
    ::close(bus);
    QFile::remove(runtime + QStringLiteral("/bus"));
    EXPECT_FALSE(userBusPresent());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    EXPECT_TRUE(userBusPresent());
}
