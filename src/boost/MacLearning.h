#pragma once

#include <QString>

namespace tavimo {

class Defaults;

// Per-app learning: boost settings, start delays and restart timing per app.
// Only the restart-learning setting is read so far; the per-app records are not
// kept yet, so the notes below are accepted and forgotten.
class MacLearning {
public:
    // `defaults`: the store to use; none means the shared store at each call.
    explicit MacLearning(Defaults* defaults = nullptr);

    static MacLearning& shared();

    // The setting "learnRestarts"; on when missing.
    bool learnRestarts() const;
    void setLearnRestarts(bool on);
    // The user picked `app` as the target.
    void notePicked(const QString& app);
    // An Autopilot boost of `app` ended after `seconds`.
    void noteBoostEnded(const QString& app, bool userStopped, double seconds);

private:
    Defaults& defaults() const;

    Defaults* defaults_;
};

} // namespace tavimo
