/*
 * Keeps the composed card of one section and republishes it when its inputs change. The setters,
 * the hub and the signal of the watched routines all end in refresh, which picks the source,
 * composes the card anew and emits changed. The user's answers go straight to the same source.
 */
#include "ui/RoutineCardPresenter.h"

#include "app/AppModel.h"
#include "boost/Routines.h"

namespace tavimo {

void RoutineCardPresenter::setSection(const QString& section) {
    if (section == section_) return;
    section_ = section;
    refresh(true);
}

QObject* RoutineCardPresenter::routines() const { return routines_; }

void RoutineCardPresenter::setRoutines(QObject* routines) {
    Routines* r = qobject_cast<Routines*>(routines);
    if (r == routines_.data()) return;
    routines_ = r;
    refresh(true);
}

void RoutineCardPresenter::setGeek(bool geek) {
    if (geek == geek_) return;
    geek_ = geek;
    refresh(true);
}

void RoutineCardPresenter::hubChanged() { refresh(); }

// The pointer clears itself when the routines that were set are destroyed, so calls after that get
// the shared ones.
Routines* RoutineCardPresenter::source() const { return routines_ ? routines_.data() : &Routines::shared(); }

void RoutineCardPresenter::refresh(bool force) {
    Routines* r = source();
    // Connecting only when the source differs keeps a single connection; a second one would
    // refresh twice for each change.
    if (r != watched_.data()) {
        disconnect(connection_);
        watched_ = r;
        if (r) connection_ = connect(r, &Routines::changed, this, [this] { refresh(); });
    }
    // Without a source or with an unknown section name this stays empty, and the card is not
    // shown.
    routine_card::Composition next;
    const std::optional<RoutineSection> section = routine_card::sectionNamed(section_);
    if (r && section) {
        const AppModel* model = hub();
        next = routine_card::compose(*section, r->routines(*section), r->daysLearning(),
                                     model ? model->autoBoostEnabled() : true, geek_);
    }
    // The setters force the signal because their own properties share it: a new section must reach
    // the view even if its card equals the last one.
    if (!force && next == composition_) return;
    composition_ = std::move(next);
    emit changed();
}

QVariantList RoutineCardPresenter::rows() const {
    QVariantList list;
    for (const routine_card::Row& row : composition_.rows)
        list.append(QVariantMap{{QStringLiteral("id"), row.id},
                                {QStringLiteral("suggested"), row.suggested},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("detail"), row.detail}});
    return list;
}

// The routines save the decision before they add the log line, which the hub writes.
void RoutineCardPresenter::accept(const QString& id) {
    if (Routines* r = source()) r->accept(id);
}

void RoutineCardPresenter::turnOff(const QString& id) {
    if (Routines* r = source()) r->turnOff(id);
}

} // namespace tavimo
