#pragma once

#include "platform/RunningApps.h"

#include <QByteArray>
#include <QPointer>
#include <QList>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace tavimo {

// The apps of an X11 desktop. The frontmost app is the window manager's
// _NET_ACTIVE_WINDOW, followed through the root window's property changes (once
// activations are watched, it is read only when that property changes); a running
// app is a process that owns a top-level window of the session (the window manager's
// _NET_CLIENT_LIST); each window's _NET_WM_PID, type and class describe its app.
// Wayland keeps other clients' windows from an app by design; there, and without a
// display, no app is ever frontmost, no notice comes and no process counts as an app.
class LinuxRunningApps final : public RunningApps {
public:
    // What one top-level window says about its app.
    struct WindowFacts {
        std::optional<std::uint32_t> pid;
        QList<QByteArray> types;
        QByteArray wmClass;
    };

    LinuxRunningApps();
    ~LinuxRunningApps() override;

    std::optional<RunningApp> frontmost() const override;
    std::optional<RunningApp> app(std::int32_t pid) const override;
    std::vector<RunningApp> all() const override;
    // Sends the window manager _NET_CLOSE_WINDOW for each of the app's top-level
    // windows, the request its close button makes; false when the window manager
    // does not list that request as supported, or the app has no window.
    bool requestQuit(std::int32_t pid) override;
    void watchActivations(QObject* context, std::function<void(std::optional<RunningApp>)> handler) override;

    // The app behind a window from its properties: none without a process id.
    // A window of no declared type or of the normal type belongs to a regular app;
    // the identifier is the class part of WM_CLASS ("instance\0class\0").
    static std::optional<RunningApp> appFromWindow(std::optional<std::uint32_t> pid, const QList<QByteArray>& windowTypes,
                                                   const QByteArray& wmClass);
    // The app of `pid` among the session's windows: regular when any of its windows is,
    // with the first identifier one of them gives; none when no window is its.
    static std::optional<RunningApp> appAmongWindows(std::int32_t pid, const std::vector<WindowFacts>& windows);
    // Every app among the windows, one per process, in the order of its first window.
    static std::vector<RunningApp> appsAmongWindows(const std::vector<WindowFacts>& windows);

private:
    void readEvents();
    bool following() const;
    std::optional<RunningApp> readFrontmost() const;
    WindowFacts facts(std::uint32_t window) const;
    // The window manager's client list; empty without one.
    std::vector<std::uint32_t> clientWindows() const;

    struct Atoms;
    xcb_connection_t* connection_ = nullptr;
    xcb_connection_t* watch_ = nullptr;  // receives the root window's changes, asks nothing
    QByteArray display_;
    std::uint32_t root_ = 0;
    std::unique_ptr<Atoms> atoms_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::pair<QPointer<QObject>, std::function<void(std::optional<RunningApp>)>>> handlers_;
    std::optional<std::int32_t> lastPID_;
    std::optional<RunningApp> front_;  // as read at the last change, while following
};

} // namespace tavimo
