/*
 * Reads the model's boost log and current target anew on each call and shapes them into the label,
 * log lines and tips; it stores nothing of its own.
 */
#include "ui/BoostStepsPresenter.h"

#include "app/AppModel.h"
#include "boost/BoostVocabulary.h"
#include "platform/DesktopTerms.h"
#include "ui/BoostTips.h"

namespace tavimo {

namespace {
// Shared by the three label getters so icon, text and colour follow the same rule. Without a model
// they come from a default Label.
boost_steps::Label labelOf(const AppModel* m) { return m ? boost_steps::label(m->aiLog(), m->aiActive()) : boost_steps::Label{}; }
} // namespace

QString BoostStepsPresenter::labelIcon() const { return labelOf(hub()).icon; }
QString BoostStepsPresenter::labelText() const { return labelOf(hub()).text; }
QString BoostStepsPresenter::labelColour() const { return labelOf(hub()).colour; }

QVariantList BoostStepsPresenter::lines() const {
    QVariantList list;
    if (!hub()) return list;
    for (const QString& line : hub()->aiLog())
        list << QVariantMap{{QStringLiteral("text"), line}, {QStringLiteral("warning"), boost_steps::isWarning(line)}};
    return list;
}

// Without a target the app kind stays empty, but the workload, hardware and desktop terms are
// still passed on, so tips need not depend on an app.
QStringList BoostStepsPresenter::tips() const {
    if (!hub()) return {};
    const std::optional<ProcessSample> target = hub()->targetProcess();
    const std::optional<AppKind> kind = target ? BoostVocabulary::appKind(target->name) : std::nullopt;
    return boost_steps::boostTips(target.has_value(), kind, hub()->effectiveWorkload(), hub()->hardware(),
                                  DesktopTerms::system());
}

} // namespace tavimo
