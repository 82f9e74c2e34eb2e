#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavimo {

struct ProcessResult {
    std::int32_t status = -1;
    QString output;
    bool operator==(const ProcessResult&) const = default;
};

// How a privileged shell line behind the administrator prompt went.
struct AdminOutcome {
    enum class Kind {
        ran,       // it ran, and its last command succeeded (or there was nothing to run)
        failed,    // it ran and failed, or the system refused it: `text` says why
        cancelled, // the user dismissed the prompt: nothing ran
        noPrompt,  // no administrator prompt could be shown: nothing ran
    };
    Kind kind = Kind::ran;
    std::optional<QString> text;  // a failure's own message; none when it gave none
    // A failure whose line already ran as root when the wait for it ended (a time limit, a
    // quit): some of it may have run, or may still run.
    bool mayHaveRun = false;

    static AdminOutcome ran() { return {}; }
    static AdminOutcome failed(std::optional<QString> text) { return {Kind::failed, std::move(text)}; }
    static AdminOutcome cancelled() { return {Kind::cancelled, {}}; }
    static AdminOutcome noPrompt() { return {Kind::noPrompt, {}}; }
    static AdminOutcome unfinished(QString text) { return {Kind::failed, std::move(text), true}; }

    // The message callers show: none when it ran; "Cancelled." when the prompt was
    // dismissed; else the failure's text ("An admin step failed." when it gave none).
    std::optional<QString> message() const;
    bool operator==(const AdminOutcome&) const = default;
};

// Runs command-line tools, as the user or behind one administrator prompt.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs `path` with `arguments` (no shell), waits, and returns the exit status
    // with standard output and error interleaved; status -1 and no text when it
    // cannot be started.
    virtual ProcessResult runProcess(const QString& path, const QStringList& arguments) = 0;
    // Joins `commands` with "; " into one shell line and runs it as the
    // administrator, behind one prompt. An empty list runs nothing and shows no prompt.
    virtual AdminOutcome runAdmin(const QStringList& commands) = 0;
    // Whether `runAdmin` asks for the administrator's password first: not where the
    // app already runs as the administrator.
    virtual bool asksForPassword() const { return true; }

    static CommandRunner& system();
};

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
QString stringFromData(const QByteArray& bytes);

// One value as a single shell word. Every path, name or other outside text that
// goes into a shell line (above all a privileged one) passes through here.
QString shellQuote(const QString& value);

} // namespace tavimo
