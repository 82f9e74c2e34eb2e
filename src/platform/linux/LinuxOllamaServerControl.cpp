/*
 * Finds out how the Ollama server runs, reads its environment and changes it through a systemd
 * drop-in. Calls that depend on the kind of server ask mode() afresh, so a service added or
 * removed meanwhile is noticed. For a user service, setEnvironment() writes the file and a
 * following restart() brings it into effect. For a system service it only stores the values in
 * pending_, and the next restart() writes them and restarts in one prompt. mutex_ guards pending_
 * and is not held while that prompt is open.
 */
#include "platform/linux/LinuxOllamaServerControl.h"

#include "platform/CommandRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace tavimo {

namespace {

const QString systemctl = QStringLiteral("/usr/bin/systemctl");
const QString pgrep = QStringLiteral("/usr/bin/pgrep");
const QString unit = QStringLiteral("ollama.service");
const QString dropInName = QStringLiteral("tavimo.conf");

QStringList userArgs(bool user, QStringList args) {
    if (user) args.prepend(QStringLiteral("--user"));
    return args;
}

// The text comes back whatever the exit status, which a caller gets only by passing `status`.
QString run(CommandRunner& runner, bool user, const QStringList& args, int* status = nullptr) {
    const ProcessResult r = runner.runProcess(systemctl, userArgs(user, args));
    if (status) *status = r.status;
    return r.output.trimmed();
}

// Splits on blanks, keeping "double-quoted" runs (with \" and \\ escapes) together.
QStringList words(const QString& text) {
    QStringList out;
    QString current;
    // `any` records that a word had quotes, so "" yields an empty word instead of none.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The escaped character is taken as it is, so \" does not end the quoted run. Outside
        // quotes, or as the last character, a backslash is ordinary text.
        if (c == QLatin1Char('\\') && quoted && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any || !current.isEmpty()) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty()) out << current;
    return out;
}

} // namespace

// The runner is kept by reference and must outlive this object; an empty `home` means the current
// user's.
LinuxOllamaServerControl::LinuxOllamaServerControl(CommandRunner& runner, QString home, QString root)
    : runner_(runner), home_(home.isEmpty() ? QDir::homePath() : std::move(home)), root_(std::move(root)) {}

QString LinuxOllamaServerControl::userDropInPath() const {
    return home_ + QStringLiteral("/.config/systemd/user/ollama.service.d/") + dropInName;
}

QString LinuxOllamaServerControl::systemDropInPath() const {
    return QStringLiteral("/etc/systemd/system/ollama.service.d/") + dropInName;
}

// A variable without a value is one to unset, so only its name is checked. Quotes and percent
// signs, which have a meaning in unit files, do not match the value pattern.
bool LinuxOllamaServerControl::isWritable(const Variable& v) {
    static const QStringList names{
        QStringLiteral("OLLAMA_KEEP_ALIVE"), QStringLiteral("OLLAMA_FLASH_ATTENTION"),
        QStringLiteral("OLLAMA_KV_CACHE_TYPE"), QStringLiteral("OLLAMA_MAX_LOADED_MODELS"),
        QStringLiteral("OLLAMA_NUM_PARALLEL"), QStringLiteral("OLLAMA_CONTEXT_LENGTH")};
    static const QRegularExpression value(QStringLiteral("^[A-Za-z0-9_.+-]{1,32}$"));
    if (!names.contains(v.name)) return false;
    return !v.value || value.match(*v.value).hasMatch();
}

std::optional<QString> LinuxOllamaServerControl::dropIn(const QList<Variable>& variables) {
    // The text replaces the whole drop-in, so a variable left out of the list loses its earlier
    // setting, and an empty list leaves only the header.
    QString text = QStringLiteral("# Ollama speed settings chosen in Tavimo.\n[Service]\n");
    for (const Variable& v : variables) {
        // One refused variable rejects the whole list, so no partial drop-in is written.
        if (!isWritable(v)) return std::nullopt;
        if (v.value) text += QStringLiteral("Environment=\"%1=%2\"\n").arg(v.name, *v.value);
        else text += QStringLiteral("UnsetEnvironment=%1\n").arg(v.name);
    }
    return text;
}

QHash<QString, QString> LinuxOllamaServerControl::parseShow(const QString& output) {
    QHash<QString, QString> env;
    // Removals are collected first and applied after the last line, so the order of the properties
    // in the output does not matter.
    QStringList unset;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Environment="))) {
            for (const QString& word : words(line.mid(12))) {
                const qsizetype eq = word.indexOf(QLatin1Char('='));
                // Words with no name before '=' are skipped, and a later assignment of a name
                // replaces an earlier one.
                if (eq > 0) env.insert(word.left(eq), word.mid(eq + 1));
            }
        } else if (line.startsWith(QLatin1String("UnsetEnvironment="))) {
            unset << words(line.mid(17));
        }
    }
    // With Environment=A=1 B=2 and UnsetEnvironment=A B=3, A goes and B stays at 2, because 3 is
    // not its value.
    for (const QString& u : unset) {
        // "NAME" removes the name; "NAME=value" only that exact assignment.
        const qsizetype eq = u.indexOf(QLatin1Char('='));
        if (eq < 0) env.remove(u);
        else if (env.value(u.left(eq)) == u.mid(eq + 1)) env.remove(u.left(eq));
    }
    return env;
}

QHash<QString, QString> LinuxOllamaServerControl::parseEnviron(const QByteArray& bytes) {
    QHash<QString, QString> env;
    for (const QByteArray& pair : bytes.split('\0')) {
        const qsizetype eq = pair.indexOf('=');
        // Only the first '=' splits, so a value may contain more; the empty piece after a closing
        // NUL is dropped here.
        if (eq > 0) env.insert(QString::fromUtf8(pair.left(eq)), QString::fromUtf8(pair.mid(eq + 1)));
    }
    return env;
}

// The order sets the preference: a user service wins over a system one, and a process is looked
// for only when neither unit is loaded. "loaded" means that systemd has the unit, not that it
// runs, so a stopped service still counts as a service.
LinuxOllamaServerControl::Mode LinuxOllamaServerControl::mode() {
    const QStringList loadState{QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                                QStringLiteral("--value"), unit};
    int status = -1;
    if (run(runner_, true, loadState, &status) == QLatin1String("loaded") && status == 0) return Mode::userService;
    if (run(runner_, false, loadState, &status) == QLatin1String("loaded") && status == 0) return Mode::systemService;
    if (handStartedPID()) return Mode::byHand;
    return Mode::none;
}

std::optional<qint64> LinuxOllamaServerControl::handStartedPID() {
    const ProcessResult r = runner_.runProcess(pgrep, {QStringLiteral("-x"), QStringLiteral("ollama")});
    if (r.status != 0) return std::nullopt;
    bool ok = false;
    // pgrep prints one process id per line; with several matches the first is used.
    const qint64 pid = r.output.split(QLatin1Char('\n')).value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) return std::nullopt;
    return pid;
}

bool LinuxOllamaServerControl::isActive(bool user) {
    // The printed state decides: "activating" or "failed" does not count as active.
    return run(runner_, user, {QStringLiteral("is-active"), unit}) == QLatin1String("active");
}

bool LinuxOllamaServerControl::isInstalled() {
    for (const char* path : {"/usr/local/bin/ollama", "/usr/bin/ollama"})
        if (QFileInfo::exists(root_ + QLatin1String(path))) return true;
    return false;
}

QHash<QString, QString> LinuxOllamaServerControl::serviceEnvironment(bool user) {
    // No --value here: parseShow() tells the two properties apart by their prefixes.
    return parseShow(run(runner_, user, {QStringLiteral("show"), QStringLiteral("--property=Environment"),
                                QStringLiteral("--property=UnsetEnvironment"), unit}));
}

bool LinuxOllamaServerControl::canWriteEnvironment() { return mode() == Mode::userService; }

bool LinuxOllamaServerControl::setEnvironment(const QList<Variable>& variables) {
    // The list is checked before the mode is asked, so a refused value is neither written nor
    // held.
    const auto text = dropIn(variables);
    if (!text) return false;
    switch (mode()) {
    case Mode::userService: {
        const QString path = userDropInPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile replaces the target only on commit, so a failed write leaves the earlier
        // drop-in whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(text->toUtf8());
        if (!file.commit()) return false;
        // systemd must read its unit files again before a restart can use the new values; the
        // running server keeps its old environment.
        run(runner_, true, {QStringLiteral("daemon-reload")});
        return true;
    }
    case Mode::systemService: {
        QMutexLocker lock(&mutex_);
        // A newer list replaces the waiting one instead of merging with it, and false tells the
        // caller that nothing has been written yet.
        pending_ = variables;
        return false;
    }
    case Mode::byHand:
    case Mode::none:
        // Nothing this app can write: the environment belongs to whoever started the server.
        return false;
    }
    return false;
}

QStringList LinuxOllamaServerControl::readEnvironment(const QStringList& names) {
    QHash<QString, QString> env;
    switch (mode()) {
    case Mode::userService: env = serviceEnvironment(true); break;
    // Values waiting for the prompt are not the service's yet: only what it has is read.
    case Mode::systemService: env = serviceEnvironment(false); break;
    case Mode::byHand:
        // The process may have ended since mode() saw it; then `env` stays empty.
        if (const auto pid = handStartedPID()) {
            QFile file(root_ + QStringLiteral("/proc/%1/environ").arg(*pid));
            if (file.open(QIODevice::ReadOnly)) env = parseEnviron(file.readAll());
        }
        break;
    case Mode::none: break;
    }
    QStringList values;
    // One value per name, in the order asked; an unset variable gives an empty string, the same as
    // one set to nothing.
    for (const QString& name : names) values << env.value(name).trimmed();
    return values;
}

bool LinuxOllamaServerControl::isAppRunning() {
    switch (mode()) {
    case Mode::userService: return isActive(true);
    case Mode::systemService: return isActive(false);
    case Mode::byHand:
    case Mode::none: break;
    }
    return false;
}

OllamaServerControl::RestartOutcome LinuxOllamaServerControl::restart() {
    switch (mode()) {
    case Mode::userService: {
        int status = -1;
        run(runner_, true, {QStringLiteral("restart"), unit}, &status);
        // A successful command is not enough: the service must also report itself active
        // afterwards.
        return status == 0 && isActive(true) ? RestartOutcome::restarted : RestartOutcome::didNotReopen;
    }
    case Mode::systemService: {
        std::optional<QList<Variable>> pending;
        {
            QMutexLocker lock(&mutex_);
            // A copy is taken so that the lock is free during the prompt and setEnvironment() need
            // not wait for the user.
            pending = pending_;
        }
        // Writing the drop-in and restarting share one prompt.
        QStringList steps;
        if (pending) {
            const auto text = dropIn(*pending);
            if (text) {
                const QString path = systemDropInPath();
                // printf repeats its format for each argument, so one '%s\n' writes all the lines,
                // each quoted for the shell: printf '%s\n' 'line1' 'line2'.
                QString printf = QStringLiteral("printf '%s\\n'");
                for (const QString& line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    printf += QLatin1Char(' ') + shellQuote(line);
                steps << QStringLiteral("mkdir -p ") + shellQuote(QFileInfo(path).absolutePath())
                      << printf + QStringLiteral(" > ") + shellQuote(path)
                      << systemctl + QStringLiteral(" daemon-reload");
            }
        }
        steps << systemctl + QStringLiteral(" restart ") + unit;
        // Joined with &&, a failed write or reload stops the chain before the restart. With
        // nothing pending, the restart is the only step.
        const AdminOutcome outcome = runner_.runAdmin({steps.join(QStringLiteral(" && "))});
        {
            // Whatever the prompt's end, the values are not held over: a later restart
            // writes only what a later apply chose.
            QMutexLocker lock(&mutex_);
            // The comparison keeps a different list that was set while the prompt was open.
            if (pending_ == pending) pending_.reset();
        }
        if (outcome.kind == AdminOutcome::Kind::cancelled) return RestartOutcome::cancelled;
        if (outcome.kind != AdminOutcome::Kind::ran) return RestartOutcome::didNotReopen;
        return isActive(false) ? RestartOutcome::restarted : RestartOutcome::didNotReopen;
    }
    case Mode::byHand:
    case Mode::none: break;
    }
    return RestartOutcome::notFound;
}

OllamaServerControl& OllamaServerControl::system() {
    static LinuxOllamaServerControl server(CommandRunner::system());
    return server;
}

} // namespace tavimo
