/*
 * Feeds the Boost settings group from the hub, the guard and a set of injected services, and
 * writes switch changes back to them. Each refresh takes a new state, rebuilds both row lists from
 * it and then signals the view; the count is worked out from that stored state, while the note,
 * heat limit and GPU list ask the hub directly. A switch write goes to the object that owns the
 * setting. Where no change signal is connected for that setting, the write refreshes by hand.
 */
#include "ui/BoostSettingsPresenter.h"

#include "app/AppModel.h"
#include "app/OpenAtLogin.h"
#include "boost/BoostVocabulary.h"
#include "boost/MacLearning.h"
#include "boost/SmartGuard.h"
#include "platform/CommandTable.h"
#include "platform/DesktopTerms.h"
#include "platform/LoginItem.h"

namespace tavimo {

namespace {

// The map keys are the names the view reads, so they must stay the same as the list in the
// header's property comment.
QVariantList rowMaps(const std::vector<boost_settings::Row>& rows) {
    QVariantList list;
    for (const boost_settings::Row& row : rows)
        list << QVariantMap{{QStringLiteral("key"), row.key},         {QStringLiteral("icon"), row.icon},
                            {QStringLiteral("title"), row.title},     {QStringLiteral("needsPassword"), row.needsPassword},
                            {QStringLiteral("help"), row.help},       {QStringLiteral("on"), row.on},
                            {QStringLiteral("heatLimitBelow"), row.heatLimitBelow}};
    return list;
}

// The system questions are wrapped in functions so that each call asks again; the answers are not
// fixed at construction.
BoostSettingsPresenter::Services boostSettingsServices() {
    return {&SmartGuard::shared(),
            &MacLearning::shared(),
            &LoginItem::system(),
            [] { return CommandTable::system().lowPowerModeEnabled(); },
            &BoostVocabulary::hasGPUSwitch,
            [] { return CommandTable::system().hasBackups(); },
            [](bool on) { return setOpenAtLogin(on); }};
}

} // namespace

BoostSettingsPresenter::BoostSettingsPresenter(QObject* parent) : BoostSettingsPresenter(boostSettingsServices(), parent) {}

// The guard must not be null: it is connected here and read by the refresh that follows. The
// learning object is read there too, and so is the login item, because the group counts as shown
// from the start.
BoostSettingsPresenter::BoostSettingsPresenter(Services services, QObject* parent)
    : HubPresenter(parent), services_(std::move(services)) {
    connect(services_.guard, &SmartGuard::changed, this, &BoostSettingsPresenter::refresh);
    // Fills the row lists at once, without waiting for a first change from the guard or the hub.
    refresh();
}

// Two signals keep the work in the view small. rowsChanged goes out only when a row really
// differs, so a tick with equal rows does not replace the lists, while changed goes out on every
// call for the properties that are not compared here.
void BoostSettingsPresenter::refresh() {
    // state() still reads the old state_ for the values it carries over while hidden, so the new
    // one is assigned only after it returns.
    state_ = state();
    const boost_settings::State& s = state_;
    QVariantList automatic = rowMaps(boost_settings::automaticRows(s));
    QVariantList boostButton = rowMaps(boost_settings::boostButtonRows(s));
    if (automatic != automaticRows_ || boostButton != boostButtonRows_) {
        automaticRows_ = std::move(automatic);
        boostButtonRows_ = std::move(boostButton);
        emit rowsChanged();
    }
    emit changed();
}

// Refreshing on show picks up the login item and Low Power Mode, which may have changed while the
// group was hidden.
void BoostSettingsPresenter::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    refresh();
}

// Collects the row facts in two parts: those from the services come first and are filled even
// without a hub, the rest keep their defaults until there is one.
boost_settings::State BoostSettingsPresenter::state() const {
    boost_settings::State s;
    s.performanceEnabled = services_.guard->performanceEnabled();
    s.learnRestarts = services_.learning->learnRestarts();
    s.hasGPUSwitch = services_.hasGPUSwitch();
    // While hidden, this and the next value repeat the last ones read, so the rows stay unchanged
    // instead of falling back to off.
    s.openAtLogin = shown_ ? services_.loginItem->status() == LoginItem::Status::enabled : state_.openAtLogin;
    s.lowPowerOn = shown_ ? services_.lowPowerOn() : state_.lowPowerOn;
    if (!hub()) return s;
    s.autoBoostEnabled = hub()->autoBoostEnabled();
    s.autoOffEnabled = hub()->autoOffEnabled();
    s.heatGuardEnabled = hub()->heatGuardEnabled();
    s.options = hub()->aiOptions();
    s.workload = hub()->effectiveWorkload();
    s.appleSilicon = hub()->hardware().isAppleSilicon;
    s.appleHelpers = DesktopTerms::system().appleHelpers;
    // Without backups to keep the folders out of, the switch would do nothing: its row stays hidden.
    if (services_.hasBackups()) s.modelFolders = hub()->modelFolders();
    s.autoBoostedAppName = hub()->autoBoostedAppName();
    return s;
}

// Counts from the stored state, so the number matches the rows of the last refresh.
int BoostSettingsPresenter::onCount() const { return boost_settings::onCount(state_); }

QString BoostSettingsPresenter::countText() const { return boost_settings::countText(onCount()); }

// The group is locked while a full boost is active; without a hub it counts as enabled.
bool BoostSettingsPresenter::enabled() const { return !hub() || !hub()->aiActive(); }

QString BoostSettingsPresenter::note() const {
    return hub() ? boost_settings::autopilotNote(hub()->autoBoostedAppName()).value_or(QString()) : QString();
}

bool BoostSettingsPresenter::heatLimitShown() const { return hub() && hub()->heatGuardEnabled(); }

QStringList BoostSettingsPresenter::heatLimitTitles() {
    QStringList titles;
    for (const auto& choice : boost_settings::heatLimitChoices()) titles << choice.first;
    return titles;
}

// Index 0 is "Auto" and serves when there is no hub. A stored limit outside the choices gives -1.
int BoostSettingsPresenter::heatLimitIndex() const {
    return hub() ? boost_settings::heatLimitIndex(hub()->heatLimitC()) : 0;
}

// Uses the limit of the effective profile, not the one picked by the user, because the text
// explains what "Auto" means.
QString BoostSettingsPresenter::heatLimitHelp() const {
    return hub() ? boost_settings::heatLimitHelp(hub()->effectiveProfile().heatLimitC) : QString();
}

bool BoostSettingsPresenter::gpuListShown() const {
    return hub() && boost_settings::showsGPUList(hub()->effectiveWorkload(), hub()->otherGPUClients());
}

QVariantList BoostSettingsPresenter::gpuRows() const {
    QVariantList list;
    if (!hub()) return list;
    for (const boost_settings::GPURow& row : boost_settings::gpuRows(hub()->otherGPUClients()))
        list << QVariantMap{{QStringLiteral("pid"), row.pid},
                            {QStringLiteral("name"), row.name},
                            {QStringLiteral("percentText"), row.percentText}};
    return list;
}

// Routes the key to its owner. The keys must match those in automaticRows and boostButtonRows; an
// unknown key changes nothing.
void BoostSettingsPresenter::setSwitch(const QString& key, bool on) {
    // Handled before the hub check because this setting lives in the guard, so it can be switched
    // without a hub.
    if (key == QLatin1String("performance")) {
        services_.guard->setPerformanceEnabled(on);
        return;
    }
    if (!hub()) return;
    AppModel& m = *hub();
    if (key == QLatin1String("autopilot")) {
        m.setAutopilot(on);
    } else if (key == QLatin1String("autoOff")) {
        m.setAutoOffEnabled(on);
    } else if (key == QLatin1String("heatGuard")) {
        m.setHeatGuardEnabled(on);
        if (!on) m.stopHeatGuard(std::nullopt);
    } else if (key == QLatin1String("openAtLogin")) {
        m.setMessage(services_.openAtLogin(on));
        // The login item's status is not observable: read it again so the switch shows it.
        refresh();
    } else if (key == QLatin1String("learnRestarts")) {
        // No signal of the learning object is connected here, so the refresh is what makes the row
        // show the new value.
        services_.learning->setLearnRestarts(on);
        refresh();
    } else {
        // The options are written back as a whole: one field changes in a copy and the others keep
        // their current values.
        AIOptions options = m.aiOptions();
        // Ties each row key to its option field. A new option row needs an entry here too, or its
        // switch would have no effect.
        static const std::vector<std::pair<QLatin1String, bool AIOptions::*>> fields{
            {QLatin1String("pauseHelpers"), &AIOptions::pauseHelpers},
            {QLatin1String("topPriority"), &AIOptions::topPriority},
            {QLatin1String("lowerOthers"), &AIOptions::lowerOthers},
            {QLatin1String("discreteGPU"), &AIOptions::discreteGPU},
            {QLatin1String("gpuMemoryBoost"), &AIOptions::gpuMemoryBoost},
            {QLatin1String("freeMemory"), &AIOptions::freeMemory},
            {QLatin1String("keepAwake"), &AIOptions::keepAwake},
            {QLatin1String("excludeFromBackup"), &AIOptions::excludeFromBackup},
            {QLatin1String("lowPowerOff"), &AIOptions::lowPowerOff},
        };
        for (const auto& [name, field] : fields)
            if (key == name) {
                options.*field = on;
                m.setAiOptions(options);
                return;
            }
    }
}

// The index counts in the order of heatLimitTitles, so 2 writes 85 and 0 writes 0 for "Auto".
// Indexes outside the list, including the -1 that heatLimitIndex can return, are ignored.
void BoostSettingsPresenter::chooseHeatLimit(int index) {
    const auto& choices = boost_settings::heatLimitChoices();
    if (!hub() || index < 0 || index >= int(choices.size())) return;
    hub()->setHeatLimitC(choices[std::size_t(index)].second);
}

} // namespace tavimo
