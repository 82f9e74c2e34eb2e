#pragma once

#include <QString>

namespace tavimo {

// Starts a detached shell that waits `delay` seconds and then starts the launcher of
// the tree at `app`; the path travels as the shell's $0, so no character in it can
// change the command. True when the shell started; otherwise the system's reason goes
// into `error`.
bool startRelaunchShell(const QString& app, const QString& delay = QStringLiteral("1.5"), QString* error = nullptr);
// Starts that shell, then asks the app to quit whether or not the shell started.
// Main thread only.
void relaunch(const QString& app);

} // namespace tavimo
