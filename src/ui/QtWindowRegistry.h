#pragma once

#include "ui/WindowRegistry.h"

#include <QObject>

namespace tavimo {

// The app's top-level Qt windows. A window's object name is its identifier; the
// menu-bar panel's ("MenuBarExtra") also stands as its class name. Best effort on a
// real desktop: a compositor may refuse to give a window the focus.
class QtWindowRegistry final : public WindowRegistry {
public:
    explicit QtWindowRegistry(std::function<void()> clickStatusItem);

    std::vector<Window> windows() const override;
    bool isFullScreen(Id id) const override;
    void makeKeyAndOrderFront(Id id) override;
    void toggleFullScreen(Id id) override;
    void clickStatusItem() override;
    void after(int ms, std::function<void()> work) override;

private:
    std::function<void()> click_;
    QObject timers_;  // pending delays end with the registry
};

} // namespace tavimo
