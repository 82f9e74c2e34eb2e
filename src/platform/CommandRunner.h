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

// Runs command-line tools, as the user or behind one administrator prompt.
// The whole program goes through the current runner, so tests swap in a fake.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs `path` with `arguments` (no shell), waits, and returns the exit status
    // with standard output and error interleaved; status -1 and no text when it
    // cannot be started.
    virtual ProcessResult runProcess(const QString& path, const QStringList& arguments) = 0;
    // Runs the joined shell line as the administrator: none on success,
    // "Cancelled." when the prompt was dismissed, else the error text.
    virtual std::optional<QString> runAdmin(const QStringList& commands) = 0;

    static CommandRunner& current();
    // Tests install their own runner; nullptr puts the platform's back.
    static void setCurrent(CommandRunner* runner);
};

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
QString stringFromData(const QByteArray& bytes);

// One value as a single shell word. Every path, name or other outside text that
// goes into a shell line (above all a privileged one) passes through here.
QString shellQuote(const QString& value);

} // namespace tavimo
