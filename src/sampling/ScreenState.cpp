/*
 * Keeps three flags fed by the platform's notices and emits changed when one flips. shared builds
 * the single instance on first use and routes each notice to the matching method.
 */
#include "sampling/ScreenState.h"

#include "platform/ScreenWatch.h"

namespace tavimo {

ScreenState::ScreenState(QObject* parent) : QObject(parent) {}

// Defined here because unique_ptr needs the full ScreenWatch type to delete it, and the header
// only declares it.
ScreenState::~ScreenState() = default;

ScreenState& ScreenState::shared() {
    static ScreenState* instance = [] {
        auto* state = new ScreenState;
        ScreenWatch::Handlers handlers;
        handlers.screenSaver = [state](bool on) { on ? state->screenSaverDidStart() : state->screenSaverDidStop(); };
        handlers.displaysAsleep = [state](bool asleep) { asleep ? state->screensDidSleep() : state->screensDidWake(); };
        handlers.sessionActive = [state](bool active) {
            active ? state->sessionDidBecomeActive() : state->sessionDidResignActive();
        };
        state->watch_ = ScreenWatch::start(std::move(handlers), state);
        return state;
    }();
    return *instance;
}

void ScreenState::set(bool& flag, bool value) {
    if (flag == value) return;
    flag = value;
    emit changed();
}

} // namespace tavimo
