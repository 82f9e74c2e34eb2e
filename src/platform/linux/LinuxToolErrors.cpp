/*
 * Decides whether an external program may start and brings a tool's error output into the log.
 * prepareTool() and prepareUserProgram() both ask toolMayStart() first, then set up the process,
 * so they must run before it is started. A tool's errors are cut into lines by ToolErrorLines and
 * logged under one category; a user's program gets no streams at all. Once routeToolLines() has
 * run, a message handler passes that category to the given sink and other messages to the handler
 * that was there before.
 */
#include "platform/ToolErrors.h"

#include "platform/LogText.h"
#include "platform/StartingLimits.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>
#include <syslog.h>

namespace tavimo {

namespace {

Q_LOGGING_CATEGORY(toolLog, "tavimo.tool")

// A line long enough for any tool's message, short enough that one cannot flood the log.
constexpr qsizetype kLongestLine = 400;

ToolLineSink toolLineSink = nullptr;
QtMessageHandler otherMessages = nullptr;

// Category names are compared as text; a message without a category, or with no sink set, goes to
// the earlier handler.
void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (toolLineSink && context.category && qstrcmp(context.category, toolLog().categoryName()) == 0)
        toolLineSink(type, text);
    else if (otherMessages)
        otherMessages(type, context, text);
}

void systemLogLine(QtMsgType type, const QString& line) {
    // The fixed "%s" keeps percent signs in a tool's message from being read as a format.
    syslog(type == QtInfoMsg || type == QtDebugMsg ? LOG_INFO : LOG_WARNING, "%s", qUtf8Printable(line));
}

} // namespace

void routeToolLines(ToolLineSink sink) {
    toolLineSink = sink;
    const QtMessageHandler previous = qInstallMessageHandler(&routeMessage);
    // On a second call the handler returned is routeMessage itself; keeping it would make
    // routeMessage call itself without end.
    if (previous != &routeMessage) otherMessages = previous;
}

void sendToolLinesToSystemLog() {
    openlog("tavimo", LOG_PID, LOG_USER);
    routeToolLines(&systemLogLine);
}

ToolErrorLines::ToolErrorLines(const QString& program) : name_(QFileInfo(program).fileName()) {}

// Output arrives in arbitrary pieces. After "warn: a\nwar" the first line is logged and "war"
// waits in pending_ for the rest.
void ToolErrorLines::add(QByteArrayView bytes) {
    pending_.append(bytes);
    qsizetype start = 0;
    for (qsizetype end; (end = pending_.indexOf('\n', start)) >= 0; start = end + 1) {
        // Decoding waits for the whole line, so a UTF-8 character split between two pieces is put
        // together first.
        const QString line = QString::fromUtf8(pending_.mid(start, end - start)).trimmed();
        if (!line.isEmpty()) qCWarning(toolLog, "%s: %s", qUtf8Printable(name_), qUtf8Printable(loggable(line, kLongestLine)));
    }
    // What is left has no newline. The nested call below adds one, which empties the buffer, so it
    // goes no deeper.
    pending_.remove(0, start);
    // A line that never ends is logged cut short rather than kept on growing.
    if (pending_.size() > kLongestLine) add("\n");
}

void ToolErrorLines::finish() {
    if (!pending_.isEmpty()) add("\n");
}

namespace {

// The first argument that is no option: the tool's command. gsettings' one option
// before it (--schemadir) takes a value.
QString commandOf(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Skips the option's value too: "--schemadir DIR set" yields "set", not "DIR".
        if (arguments[i] == QLatin1String("--schemadir")) ++i;
        else if (!arguments[i].startsWith(u'-')) return arguments[i];
    }
    return {};
}

bool isOneOf(const QString& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == QLatin1String(w); });
}

} // namespace

bool needsUserBus(const QString& program, const QStringList& arguments) {
    const QString name = QFileInfo(program).fileName();
    // These two talk to the system bus unless told otherwise, while gdbus below uses the session
    // bus unless told otherwise.
    if (name == QLatin1String("systemctl") || name == QLatin1String("busctl"))
        return arguments.contains(QLatin1String("--user"));
    if (name == QLatin1String("gdbus"))
        return !arguments.contains(QLatin1String("--system")) && !arguments.contains(QLatin1String("--address"));
    // Settings are read from the database file (dconf) or the key file without a bus;
    // only dconf's writer and its change signals are on the bus.
    if (name == QLatin1String("gsettings")) {
        const QByteArray backend = qgetenv("GSETTINGS_BACKEND");
        return (backend.isEmpty() || backend == "dconf") &&
               isOneOf(commandOf(arguments), {"set", "reset", "reset-recursively", "monitor"});
    }
    if (name == QLatin1String("dconf"))
        return isOneOf(commandOf(arguments), {"write", "reset", "load", "watch", "blame"});
    return false;
}

bool userBusPresent() {
    // A set address is enough, without trying to connect; otherwise the socket "bus" in the
    // runtime folder has to exist.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat facts {};
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &facts) == 0 && S_ISSOCK(facts.st_mode);
}

bool toolMayStart(const QString& program, const QStringList& arguments) {
    if (!needsUserBus(program, arguments) || userBusPresent()) return true;
    // Said once per tool: some are asked again at every redraw.
    static QMutex lock;
    static QSet<QString> said;
    const QString name = QFileInfo(program).fileName();
    const QMutexLocker hold(&lock);
    // The set is keyed by file name, so one tool called by different paths or with other arguments
    // is reported once.
    if (!said.contains(name)) {
        said.insert(name);
        qCInfo(toolLog, "%s: not started, as this session has no user bus", qUtf8Printable(name));
    }
    return false;
}

bool prepareTool(QProcess& process) {
    if (!toolMayStart(process.program(), process.arguments())) return false;
    startWithStartingLimits(process);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Shared by both connections, so the unfinished line survives from one read to the next and
    // lives as long as they do.
    auto lines = std::make_shared<ToolErrorLines>(process.program());
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&process, lines] { lines->add(process.readAllStandardError()); });
    QObject::connect(&process, &QProcess::finished, &process, [&process, lines] {
        // Output may still be waiting when the process ends. It is added first, so that finish()
        // logs a last line without a newline complete.
        lines->add(process.readAllStandardError());
        lines->finish();
    });
    return true;
}

bool prepareUserProgram(QProcess& process) {
    if (!toolMayStart(process.program(), process.arguments())) return false;
    // A process holds a single modifier, so the new session and the limits are set in one
    // function; a call to startWithStartingLimits() would replace it.
    process.setChildProcessModifier([] {
        ::setsid();
        restoreStartingLimits();
    });
    // With null devices the program neither fills a pipe that nobody reads nor loses its streams
    // when this process ends.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return true;
}

} // namespace tavimo
