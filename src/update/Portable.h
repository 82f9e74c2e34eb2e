#pragma once

namespace tavimo {

// Running the app from a USB stick. Not built yet: the app never counts as
// running from a stick, so the launch check does nothing.
class Portable {
public:
    static void start();
    static bool isRunningFromStick();
};

} // namespace tavimo
