#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace tavimo {

// The platform's notices about screen saver, display sleep and login session.
// Each handler is called on the main thread, only when the platform reports a
// change; a notice the platform does not offer is simply never called.
class ScreenWatch {
public:
    struct Handlers {
        std::function<void(bool running)> screenSaver;
        std::function<void(bool asleep)> displaysAsleep;
        std::function<void(bool active)> sessionActive;
    };

    virtual ~ScreenWatch() = default;

    // Registers the platform's observers; they stop when the watch or `context` is gone.
    static std::unique_ptr<ScreenWatch> start(Handlers handlers, QObject* context);
};

} // namespace tavimo
