#pragma once

#include <QtGlobal>

class QProcess;

namespace tavimo {

// The app raises its own soft open-file limit (its process table keeps a file open for
// every process on the machine). The programs it starts are not the app: they get the
// limit the app was started with, as they would have from whoever started the app.

// Raises the soft open-file limit to the hard one, keeping the limit the app was started
// with for its children; returns the soft limit now in force.
int raiseOpenFileLimit();

// Between fork and exec in a child: puts back the limits the app was started with.
// Only async-signal-safe calls, as a child of a threaded program may make.
void restoreStartingLimits() noexcept;

// Has `process` start its program with the limits the app was started with.
void startWithStartingLimits(QProcess& process);

// QProcess::startDetached with the limits the app was started with. Where the app
// raised its limit, the program is started through the shell, which lowers it first
// (a detached start runs no child modifier); a program not found is still not started.
bool startDetachedWithStartingLimits(QProcess& process, qint64* pid = nullptr);

} // namespace tavimo
