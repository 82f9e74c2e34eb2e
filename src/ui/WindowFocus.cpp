/*
 * Brings the main window to the front by polling: each attempt reads the window list afresh, acts
 * when the main window is visible, and otherwise books another attempt until the retries run out.
 * Only a window id is carried over to the full-screen step, which looks it up again before using
 * it.
 */
#include "ui/WindowFocus.h"

namespace tavimo {

namespace {
const QString panelKind = QStringLiteral("MenuBarExtra");
}

std::optional<WindowRegistry::Id> WindowFocus::findMainWindow() const {
    for (const WindowRegistry::Window& w : windows_.windows()) {
        // Skipped before the title and identifier tests, so the panel is passed over even if one
        // of them would match.
        if (w.kind.contains(panelKind)) continue;
        if (w.title == QLatin1String("Tavimo+") || w.identifier.startsWith(QLatin1String("main"))) return w.id;
    }
    return std::nullopt;
}

void WindowFocus::closeMenuBarPanel() {
    for (const WindowRegistry::Window& w : windows_.windows()) {
        if (w.visible && w.kind.contains(panelKind)) {
            windows_.clickStatusItem();
            return;
        }
    }
}

void WindowFocus::focusMainWindowLater(bool fullScreen, int retries) {
    // The callback holds a bare `this`, so this object must outlive the wait.
    windows_.after(150, [this, fullScreen, retries] { focusMainWindow(retries, fullScreen); });
}

// With retries = 2 it looks at most three times: now, then after each of two 150 ms waits. A
// window that exists but is hidden counts as not there yet.
void WindowFocus::focusMainWindow(int retries, bool fullScreen) {
    const std::optional<WindowRegistry::Id> main = findMainWindow();
    bool visible = false;
    if (main)
        for (const WindowRegistry::Window& w : windows_.windows())
            if (w.id == *main) visible = w.visible;
    if (visible) {
        windows_.makeKeyAndOrderFront(*main);
        if (fullScreen && !windows_.isFullScreen(*main)) {
            const WindowRegistry::Id id = *main;
            windows_.after(250, [this, id] { enterFullScreenIfNeeded(id); });
        }
        return;
    }
    if (retries > 0) focusMainWindowLater(fullScreen, retries - 1);
}

void WindowFocus::enterFullScreenIfNeeded(WindowRegistry::Id window) {
    // The window may have closed in the meantime: only one still listed is touched.
    for (const WindowRegistry::Window& w : windows_.windows())
        if (w.id == window) {
            if (!windows_.isFullScreen(window)) windows_.toggleFullScreen(window);
            return;
        }
}

} // namespace tavimo
