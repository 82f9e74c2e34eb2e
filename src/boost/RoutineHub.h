#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavimo {

// What the routines' automatic actions need of the hub: Autopilot's switch, whether
// a boost or away mode runs, and the disk cleaner's weekly cleanup, which the hub
// reaches for them.
class RoutineHub {
public:
    // The bytes moved to the Trash and the display names of the categories cleaned.
    using CleanDone = std::function<void(qint64 bytes, const QStringList& names)>;

    virtual ~RoutineHub() = default;

    virtual bool autoBoostEnabled() const = 0;
    virtual bool isBusy() const = 0;
    // Cleans the given cleanup categories; `done` is not called when the cleaner declines.
    virtual void autoClean(const QSet<QString>& ids, CleanDone done) = 0;
};

} // namespace tavimo
