#pragma once

#include "platform/RunningApps.h"

#include <QByteArray>
#include <QPointer>
#include <QList>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace tavimo {

// The active window of an X11 desktop (the window manager's _NET_ACTIVE_WINDOW,
// the window's _NET_WM_PID, type and class), followed through the root window's
// property changes. Wayland keeps the active window from other clients by design;
// there, and without a display, no app is ever frontmost and no notice comes.
class LinuxRunningApps final : public RunningApps {
public:
    LinuxRunningApps();
    ~LinuxRunningApps() override;

    std::optional<RunningApp> frontmost() const override;
    void watchActivations(QObject* context, std::function<void(std::optional<RunningApp>)> handler) override;

    // The app behind a window from its properties: none without a process id.
    // A window of no declared type or of the normal type belongs to a regular app;
    // the identifier is the class part of WM_CLASS ("instance\0class\0").
    static std::optional<RunningApp> appFromWindow(std::optional<std::uint32_t> pid, const QList<QByteArray>& windowTypes,
                                                   const QByteArray& wmClass);

private:
    void readEvents();

    struct Atoms;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::unique_ptr<Atoms> atoms_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::pair<QPointer<QObject>, std::function<void(std::optional<RunningApp>)>>> handlers_;
    std::optional<std::int32_t> lastPID_;
};

} // namespace tavimo
