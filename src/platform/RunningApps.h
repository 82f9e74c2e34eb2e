#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavimo {

// An app the user runs, as the desktop reports it.
struct RunningApp {
    std::int32_t pid = 0;
    // A regular app (one with windows in the task switcher), not an accessory or agent.
    bool regular = true;
    // None for an app without an identifier.
    std::optional<QString> bundleIdentifier;
    // The name the desktop shows for it; none when it gives none.
    std::optional<QString> name;
};

// The desktop's running apps: the frontmost one, its activation notices, the app
// behind a process id, and the polite request to quit.
class RunningApps {
public:
    virtual ~RunningApps() = default;

    virtual std::optional<RunningApp> frontmost() const = 0;
    // The running app whose process is `pid`; none when the desktop reports no app for it.
    virtual std::optional<RunningApp> app(std::int32_t pid) const = 0;
    // Every running app, one entry per process, in the desktop's order.
    virtual std::vector<RunningApp> all() const = 0;
    // Asks the app of `pid` to quit the ordinary way, as its own Quit would (it may
    // ask to save first); never forced. False when the desktop refused or offers no
    // such request.
    virtual bool requestQuit(std::int32_t pid) = 0;
    // `handler` runs on the main thread for each app brought to the front, with
    // none when the notice names no app; it stops when `context` is gone.
    virtual void watchActivations(QObject* context, std::function<void(std::optional<RunningApp>)> handler) = 0;

    static RunningApps& system();
};

} // namespace tavimo
