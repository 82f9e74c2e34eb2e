#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tavimo {

// The app's own windows as the focus logic sees them, and what it does to them.
// Windows are named by an id that stays valid while the window exists; a window that
// is gone is simply no longer listed.
class WindowRegistry {
public:
    using Id = std::uintptr_t;
    struct Window {
        Id id = 0;
        QString kind;        // the window's class name; the menu-bar panel's holds "MenuBarExtra"
        QString title;
        QString identifier;  // empty when it has none
        bool visible = false;
    };

    virtual ~WindowRegistry() = default;
    // In the application's order.
    virtual std::vector<Window> windows() const = 0;
    virtual bool isFullScreen(Id id) const = 0;
    virtual void makeKeyAndOrderFront(Id id) = 0;
    virtual void toggleFullScreen(Id id) = 0;
    // Presses the app's menu-bar item once: opens the panel when closed, closes it when open.
    virtual void clickStatusItem() = 0;
    // Runs `work` after `ms` milliseconds on the main thread.
    virtual void after(int ms, std::function<void()> work) = 0;
};

} // namespace tavimo
