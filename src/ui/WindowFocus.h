#pragma once

#include "ui/WindowRegistry.h"

#include <optional>

namespace tavimo {

// Finds the main window, brings it forward (into full screen when asked) once it has
// come up, and closes the menu-bar panel. Main thread only.
class WindowFocus {
public:
    explicit WindowFocus(WindowRegistry& windows) : windows_(windows) {}

    // The first window, in the application's order, that is not the menu-bar panel and
    // is titled "Tavimo+" or has an identifier beginning with "main"; visible or not.
    std::optional<WindowRegistry::Id> findMainWindow() const;
    // Presses the menu-bar item when the panel shows; does nothing when it is closed.
    void closeMenuBarPanel();
    // Looks for the main window 0.15 s from now.
    void focusMainWindowLater(bool fullScreen, int retries);
    // Brings a visible main window forward (and 0.25 s later into full screen unless it
    // got there meanwhile); else looks again later while retries are left; else gives up.
    void focusMainWindow(int retries, bool fullScreen);
    // The delayed full-screen step: toggles into full screen unless already there.
    void enterFullScreenIfNeeded(WindowRegistry::Id window);

private:
    WindowRegistry& windows_;
};

} // namespace tavimo
