/*
 * Turns the hub, the learner and the login item into the texts, flags and row lists the card
 * shows. The getters work their answer out anew on each call; the only state of the card's own is
 * the Geek switch and the services it was given. Getters that need the hub give an empty, false or
 * zero answer without it, while the restart getters need only the learner. The commands change the
 * hub or a service first and then rely on a hub notice to have the card read again.
 */
#include "ui/AutopilotCardPresenter.h"

#include "app/AppModel.h"
#include "app/OpenAtLogin.h"
#include "boost/MacLearning.h"
#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "ui/AutopilotCardText.h"
#include "ui/BoostControlText.h"

namespace tavimo {

namespace ac = autopilot_card;

namespace {

// The shared services for the constructor QML uses; the other constructor takes whatever set the
// caller passes.
AutopilotCardPresenter::Services autopilotCardServices() {
    return {&MacLearning::shared(), &LoginItem::system(), [](bool on) { return setOpenAtLogin(on); }};
}

// Filled by position, so the order must match the fields of State. All six are bools, and a
// swapped pair would still compile. Without a hub every flag is false, which reads as "Off".
ac::State stateOf(const AppModel* m) {
    if (!m) return {};
    return {m->heatGuardActive(), m->awayMode(), m->aiActive(), m->autoBoostPID().has_value(), m->autoBoostEnabled(),
            m->autoBoostPaused()};
}

// The switch has no default, so a compiler can warn when a new kind is added. Info and any value
// outside the enum end at the return below.
QString kindName(ActivityEvent::Kind kind) {
    switch (kind) {
    case ActivityEvent::Kind::boost: return QStringLiteral("boost");
    case ActivityEvent::Kind::warn: return QStringLiteral("warn");
    case ActivityEvent::Kind::done: return QStringLiteral("done");
    case ActivityEvent::Kind::info: break;
    }
    return QStringLiteral("info");
}

} // namespace

AutopilotCardPresenter::AutopilotCardPresenter(QObject* parent) : AutopilotCardPresenter(autopilotCardServices(), parent) {}

AutopilotCardPresenter::AutopilotCardPresenter(Services services, QObject* parent)
    : HubPresenter(parent), services_(std::move(services)) {}

void AutopilotCardPresenter::setGeek(bool on) {
    // Setting the same value again emits nothing, so a binding that writes back does not cause
    // another round of reads.
    if (geek_ == on) return;
    geek_ = on;
    // The restart row, the calms line and the learned rows depend on this switch; all share the
    // one notice.
    emit changed();
}

QString AutopilotCardPresenter::statusText() const { return ac::statusText(stateOf(hub())); }
QString AutopilotCardPresenter::statusColour() const { return ac::statusColour(stateOf(hub())); }
// Both are needed: a start time alone does not show the timer once the hub is no longer busy.
bool AutopilotCardPresenter::timerShown() const { return hub() && hub()->boostStarted() && hub()->isBusy(); }

QString AutopilotCardPresenter::timer() const {
    if (!timerShown()) return {};
    // timerShown has already made sure of a start time. Dividing by 1000.0 keeps the fraction:
    // 90500 ms becomes 90.5 s.
    return timerText(hub()->boostStarted()->msecsTo(hub()->clock().now()) / 1000.0);
}

QVariantList AutopilotCardPresenter::nowRows() const {
    QVariantList rows;
    if (!hub()) return rows;
    // The rows keep the hub's order; the item whose id is "heat" is flagged, so the view need not
    // compare ids.
    for (const NowItem& item : hub()->nowItems())
        rows << QVariantMap{{QStringLiteral("id"), item.id},
                            {QStringLiteral("icon"), item.icon},
                            {QStringLiteral("text"), item.text},
                            {QStringLiteral("heat"), item.id == QLatin1String("heat")}};
    return rows;
}

QString AutopilotCardPresenter::idleLine() const {
    return hub() ? ac::idleLine(hub()->autoBoostEnabled(), hub()->autoBoostPaused()) : QString();
}

QString AutopilotCardPresenter::todayLine() const {
    return hub() ? ac::todayLine(hub()->stats(), hub()->boostedSecondsToday()) : QString();
}

namespace {
// A missing learner gives a default summary, which spares the restart getters a null check each.
RestartSummary summaryOf(MacLearning* learning) { return learning ? learning->restartSummary() : RestartSummary{}; }
} // namespace

bool AutopilotCardPresenter::restartShown() const { return ac::restartSectionShown(summaryOf(services_.learning)); }
// The getters from here to the caption each build the whole row again and take one field. They
// agree with each other as long as the learner does not change between the reads.
int AutopilotCardPresenter::restartKind() const { return int(ac::restartRow(summaryOf(services_.learning), geek_).kind); }
QString AutopilotCardPresenter::restartIcon() const { return ac::restartRow(summaryOf(services_.learning), geek_).icon; }
QString AutopilotCardPresenter::restartText() const { return ac::restartRow(summaryOf(services_.learning), geek_).text; }
QString AutopilotCardPresenter::restartTail() const { return ac::restartRow(summaryOf(services_.learning), geek_).tail; }
QString AutopilotCardPresenter::restartTailColour() const {
    return ac::restartRow(summaryOf(services_.learning), geek_).tailColour;
}
bool AutopilotCardPresenter::chartShown() const { return ac::restartRow(summaryOf(services_.learning), geek_).chart; }
QString AutopilotCardPresenter::chartCaption() const {
    return ac::restartRow(summaryOf(services_.learning), geek_).caption;
}

QVariantList AutopilotCardPresenter::chartValues() const {
    QVariantList values;
    for (double v : summaryOf(services_.learning).history) values << v;
    return values;
}

QString AutopilotCardPresenter::calmsText() const { return ac::calmsLine(summaryOf(services_.learning).calms, geek_); }

// The hint needs learning to be on and a login item to ask; every status other than enabled counts
// as not yet turned on.
bool AutopilotCardPresenter::nudgeShown() const {
    return summaryOf(services_.learning).enabled && services_.loginItem &&
           services_.loginItem->status() != LoginItem::Status::enabled;
}

QVariantList AutopilotCardPresenter::learnedRows() const {
    QVariantList rows;
    // The rows come from the learner, but the hub is needed too, for the busy time of its profile.
    if (!hub() || !services_.learning) return rows;
    const auto all = services_.learning->learnedRows(hub()->effectiveProfile().busySeconds);
    // With five learned apps Simple mode shows min(5, 3) = 3 and Geek mode min(5, 8) = 5. The
    // explicit type lets std::min compare the size with a plain number.
    const std::size_t shown = std::min<std::size_t>(all.size(), geek_ ? 8 : 3);
    // Only the "line" entry is styled text, so only there are name and summary escaped: a "<" in
    // an app's name would otherwise be read as a tag. The "name" and "text" entries stay as the
    // learner gave them.
    for (std::size_t i = 0; i < shown; ++i)
        rows << QVariantMap{{QStringLiteral("id"), all[i].id},
                            {QStringLiteral("name"), all[i].name},
                            {QStringLiteral("text"), all[i].text},
                            {QStringLiteral("prefs"), all[i].prefs},
                            // The name in bold, then its summary.
                            {QStringLiteral("line"), QStringLiteral("<b>") + all[i].name.toHtmlEscaped() +
                                                         QStringLiteral("</b> – ") + all[i].text.toHtmlEscaped()}};
    return rows;
}

bool AutopilotCardPresenter::forgetShown() const { return geek_ && !learnedRows().isEmpty(); }

// Counts the whole log, not the rows shown: with 40 events this is 40 while activityRows gives 15.
int AutopilotCardPresenter::activityCount() const { return hub() ? int(hub()->activity().size()) : 0; }

QVariantList AutopilotCardPresenter::activityRows() const {
    QVariantList rows;
    if (!hub()) return rows;
    const Clock& clock = hub()->clock();
    const std::vector<ActivityEvent>& events = hub()->activity();
    // Taken from the front of the log, so these are the newest only while the hub keeps its newest
    // event first.
    const std::size_t shown = std::min<std::size_t>(events.size(), 15);
    for (std::size_t i = 0; i < shown; ++i) {
        const ActivityEvent& e = events[i];
        // The time is put into the clock's local time and written in the clock's locale, so both
        // follow the hub's clock rather than the system directly.
        rows << QVariantMap{{QStringLiteral("id"), qint64(e.id)},
                            {QStringLiteral("time"), clock.locale().toString(clock.local(e.time).time(), QLocale::ShortFormat)},
                            {QStringLiteral("icon"), e.icon},
                            {QStringLiteral("text"), e.text},
                            {QStringLiteral("kind"), kindName(e.kind)}};
    }
    return rows;
}

void AutopilotCardPresenter::turnOnOpenAtLogin() {
    // Calling an empty std::function would throw, so services without this one make the command do
    // nothing.
    if (!hub() || !services_.openAtLogin) return;
    hub()->setMessage(services_.openAtLogin(true));
    // The login item is not observed: the card reads it again on this notice.
    emit hub()->changed();
}

void AutopilotCardPresenter::useUsualSettings(const QString& appKey, const QString& name) {
    // The hub forgets the app's settings and, while Autopilot boosts that app, puts the
    // user's own back and boosts it again with them; its log line redraws the card.
    if (hub()) hub()->forgetSettings(appKey, name);
}

void AutopilotCardPresenter::forgetEverything() {
    if (!hub() || !services_.learning) return;
    // Reset before logging: the log line is what redraws the card, and by then the learner must
    // already be empty.
    services_.learning->reset();
    hub()->log(QStringLiteral("brain.head.profile"),
               QStringLiteral("Autopilot forgot what it learned – it starts learning this Mac again"),
               ActivityEvent::Kind::info);
}

} // namespace tavimo
