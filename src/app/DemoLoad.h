#pragma once

#include <QStringList>

namespace tavimo {

// The command-line switch that turns the process into a test load.
inline constexpr const char* demoLoadSwitch = "--demo-load";

// True when one argument (not the program name) is exactly the switch.
bool hasDemoLoadSwitch(int argc, char** argv);

// Keeps every active processor busy until the parent process ends, then ends this
// process with status 0. Never returns; nothing of the app starts in this mode.
[[noreturn]] void runDemoLoad();

} // namespace tavimo
