#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace tavimo {

// The one way the app starts a program without Qt's process object: the program's
// path and arguments as the bytes exec takes.
class ToolArguments {
public:
    ToolArguments(const QString& path, const QStringList& arguments);
    const char* file() const { return storage_.front().constData(); }
    char* const* argv() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
};

// Where a started program's standard streams go; -1 for `in` leaves the app's own.
struct ToolStreams {
    int in = -1;
    int out = -1;
    int err = -1;
    // Away from the app's session, so that the terminal's interrupt does not reach it.
    bool ownSession = false;
    // Leading a process group of its own, so that all it starts can be ended with it.
    bool ownGroup = false;
};

// Starts the program with these streams and the limits the app was started with. The
// child shares this program's memory until it execs, so starting it copies none of it
// (a fork would copy the page tables at every start). The child's id, or -1 when the
// program could not be started.
pid_t spawnTool(ToolArguments& tool, const ToolStreams& streams);

// Starts a program that is not waited for, the user's from then on: found on the search
// path when its name has no slash, in a session of its own, with nothing on its standard
// input and output; its error output goes to the system journal under its name where
// journald runs, else to the null device, never to a pipe of the app's. Reaped when it
// ends; `ended`, where given, then gets its wait status, on the thread that reaped it.
// None when it could not start, or may not start here (toolMayStart).
std::optional<pid_t> startDetachedTool(const QString& program, const QStringList& arguments,
                                       std::function<void(int status)> ended = {});

// Waits for the started program `pid` to end on a thread of its own, and hands its wait
// status to `ended` (where given) there; nothing else may wait for it.
void reapWhenEnded(pid_t pid, std::function<void(int status)> ended = {});

// A stream into the journal listening at `socketPath` (journald's stream socket) whose
// lines are logged as warnings under `identifier`'s file name; -1 where none listens.
int journalStream(const QByteArray& socketPath, const QString& identifier);

} // namespace tavimo
