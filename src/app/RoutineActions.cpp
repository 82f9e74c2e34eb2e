#include "app/RoutineActions.h"

#include "app/AppModel.h"
#include "boost/Routines.h"
#include "disk/DiskCleaner.h"

namespace tavimo {

RoutineActions::RoutineActions(AppModel& hub, Routines& routines, DiskCleaner& cleaner)
    : hub_(hub), routines_(routines), cleaner_(cleaner) {
    // The hub is the context, so the lines stop when the hub goes.
    QObject::connect(&routines_, &Routines::logged, &hub_,
                     [this](const QString& icon, const QString& text, Routines::LogKind kind) {
                         hub_.log(icon, text, kind == Routines::LogKind::warn ? AppModel::Kind::warn : AppModel::Kind::info);
                     });
    // The routines learn which categories the user cleans by hand.
    QObject::connect(&cleaner_, &DiskCleaner::cleaning, &hub_,
                     [this](const QStringList& categoryIds) { routines_.noteClean(categoryIds); });
}

void RoutineActions::tick() { routines_.tick(*this); }

bool RoutineActions::autoBoostEnabled() const { return hub_.autoBoostEnabled(); }

bool RoutineActions::isBusy() const { return hub_.isBusy(); }

void RoutineActions::autoClean(const QSet<QString>& ids, CleanDone done) { cleaner_.autoClean(ids, std::move(done)); }

} // namespace tavimo
