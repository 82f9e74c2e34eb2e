/*
 * Answers the target card's properties straight from the hub and passes the user's picks back to
 * it. No target data is cached here: each getter asks the hub again when the view reads it after a
 * change. The wording comes from the target_card functions, which get plain values only. The hub
 * may be absent, so the getters fall back to empty, false or zero and the picks do nothing.
 */
#include "ui/TargetCardPresenter.h"

#include "app/AppModel.h"
#include "boost/BoostVocabulary.h"
#include "ui/TargetCardText.h"

namespace tavimo {

TargetCardPresenter::TargetCardPresenter(QObject* parent) : HubPresenter(parent) {}

// An invalid QVariant stands for no target, so the view can tell that from a real pid.
QVariant TargetCardPresenter::iconPid() const {
    if (!hub() || !hub()->aiTargetPID()) return {};
    return *hub()->aiTargetPID();
}

bool TargetCardPresenter::hasTarget() const { return hub() && hub()->targetProcess().has_value(); }

QString TargetCardPresenter::emptyTitle() { return QStringLiteral("No busy app yet"); }

QString TargetCardPresenter::emptyDetail() { return QStringLiteral("Open an AI, video or music app."); }

bool TargetCardPresenter::busy() const { return hub() && hub()->targetIsBusy(); }

QString TargetCardPresenter::busyTip() const { return target_card::busyTooltip(busy()); }

// The sample is held in a local, so the test and the name use the same target even though the hub
// is asked only once.
QString TargetCardPresenter::name() const {
    if (!hub()) return {};
    const std::optional<ProcessSample> target = hub()->targetProcess();
    return target ? hub()->displayName(*target) : QString();
}

QString TargetCardPresenter::workloadLine() const {
    if (!hasTarget()) return {};
    // Any choice other than automatic counts as manual and is marked so in the line.
    return target_card::workloadLine(BoostVocabulary::appKind(hub()->targetProcess()->name), hub()->effectiveWorkload(),
                                     hub()->workloadChoice() != WorkloadChoice::automatic);
}

QString TargetCardPresenter::workloadTip() const {
    if (!hasTarget()) return {};
    const bool aiApp = BoostVocabulary::appKind(hub()->targetProcess()->name) == AppKind::ai;
    return target_card::workloadTooltip(hub()->effectiveWorkload(), hub()->hardware().isAppleSilicon, aiApp);
}

QString TargetCardPresenter::cpuText() const {
    return hasTarget() ? target_card::cpuText(hub()->targetCPUPercent()) : QString();
}

QString TargetCardPresenter::memoryText() const {
    if (!hasTarget()) return {};
    return target_card::memoryText(hub()->footprintBytes(*hub()->aiTargetPID()));
}

QString TargetCardPresenter::useTip() const {
    return hub() ? target_card::useTooltip(int(hub()->targetPIDs().size())) : QString();
}

// The target and workload menus lock while a boost is active.
bool TargetCardPresenter::menusEnabled() const { return hub() && !hub()->aiActive(); }

QString TargetCardPresenter::pickAutomaticallyTitle() const {
    return target_card::pickAutomaticallyTitle(hub() && hub()->aiTargetIsManual());
}

// The pid comparison is with an optional: when the hub has no target, no row is marked as
// selected.
QVariantList TargetCardPresenter::choices() const {
    QVariantList list;
    if (!hub()) return list;
    for (const ProcessSample& sample : hub()->targetChoices())
        list << QVariantMap{{QStringLiteral("pid"), sample.pid},
                            {QStringLiteral("name"), hub()->displayName(sample)},
                            {QStringLiteral("selected"), hub()->aiTargetPID() == sample.pid}};
    return list;
}

// The order must match workload_choice::allCases, because the view's index is used as a position
// in both lists.
QStringList TargetCardPresenter::workloadTitles() {
    return {QStringLiteral("Detect automatically"), QStringLiteral("CPU"), QStringLiteral("GPU"),
            QStringLiteral("CPU + GPU")};
}

// The position of the hub's choice in allCases; 0, the first title, when there is no hub.
int TargetCardPresenter::workloadIndex() const {
    if (!hub()) return 0;
    const auto& all = workload_choice::allCases;
    return int(std::find(all.begin(), all.end(), hub()->workloadChoice()) - all.begin());
}

// An empty optional asks the hub to go back to its own pick.
void TargetCardPresenter::pickAutomatically() {
    if (hub()) hub()->chooseTarget(std::nullopt);
}

void TargetCardPresenter::choose(int pid) {
    if (hub()) hub()->chooseTarget(pid);
}

// The index comes from the view, so it is checked against both ends before it selects a case. A
// view with nothing selected may send -1, which is ignored.
void TargetCardPresenter::chooseWorkload(int index) {
    if (!hub() || index < 0 || index >= int(workload_choice::allCases.size())) return;
    hub()->setWorkloadChoice(workload_choice::allCases[std::size_t(index)]);
}

} // namespace tavimo
