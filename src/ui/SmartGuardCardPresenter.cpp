/*
 * Feeds the card from the guard that was set or, failing that, the hub's. At each change of the
 * guard its runaway list is copied into shown_; the rows, the summary's count and the actions work
 * on that copy, while the forecast and the music app are read from the guard when asked for.
 * Quitting takes two steps: askQuit stores the entry, and confirmQuit or cancelQuit clears it.
 */
#include "ui/SmartGuardCardPresenter.h"

#include "app/AppModel.h"
#include "ui/SmartGuardCardText.h"

#include <algorithm>

namespace tavimo {

QObject* SmartGuardCardPresenter::guardian() const { return source(); }

void SmartGuardCardPresenter::setGuardian(QObject* guardian) {
    SmartGuard* g = qobject_cast<SmartGuard*>(guardian);
    if (g == guardian_.data()) return;
    guardian_ = g;
    follow();
}

SmartGuard* SmartGuardCardPresenter::source() const {
    if (guardian_) return guardian_;
    AppModel* model = hub();
    return model ? &model->smartGuard() : nullptr;
}

// The guard changes on its own checks; the hub only decides which guard is shown.
void SmartGuardCardPresenter::hubChanged() {
    // Following only a different guard spares a reconnection and a redraw when the hub changes for
    // other reasons.
    if (source() != watched_.data()) follow();
}

void SmartGuardCardPresenter::follow() {
    SmartGuard* g = source();
    // The old connection goes first, or a replaced guard would keep causing redraws.
    disconnect(connection_);
    watched_ = g;
    const auto redraw = [this] {
        const SmartGuard* guard = watched_.data();
        shown_ = guard ? guard->runaways() : std::vector<Runaway>{};
        emit changed();
    };
    if (g) connection_ = connect(g, &SmartGuard::changed, this, redraw);
    // The connection only hears later changes, so without this call the card would keep the former
    // guard's list until the new one signals.
    redraw();
}

QString SmartGuardCardPresenter::summary() const {
    const SmartGuard* g = watched_.data();
    if (!g) return {};
    return smart_guard_card::summary(shown_, g->memoryForecast().has_value(), g->memoryTrendText());
}

QString SmartGuardCardPresenter::protectionLine() const {
    const SmartGuard* g = watched_.data();
    if (!g) return {};
    const auto& music = g->musicApp();
    return smart_guard_card::protectionLine(g->isProtectingMusic(),
                                            music ? std::optional<QString>(music->name) : std::nullopt);
}

// The other forecast getters test this before they dereference the guard and its optional
// forecast.
bool SmartGuardCardPresenter::forecastShown() const { return watched_ && watched_->memoryForecast().has_value(); }

QString SmartGuardCardPresenter::forecastTitle() const {
    return forecastShown() ? watched_->memoryForecast()->title : QString();
}

QString SmartGuardCardPresenter::forecastDetail() const {
    return forecastShown() ? watched_->memoryForecast()->detail : QString();
}

QString SmartGuardCardPresenter::forecastColour() const {
    return smart_guard_card::forecastColour(forecastShown() && watched_->memoryForecast()->urgent);
}

QStringList SmartGuardCardPresenter::topApps() const {
    QStringList lines;
    if (forecastShown())
        for (const QString& app : watched_->memoryForecast()->topApps) lines << QStringLiteral("• ") + app;
    return lines;
}

QVariantList SmartGuardCardPresenter::rows() const {
    QVariantList list;
    for (const Runaway& r : shown_)
        list.append(QVariantMap{{QStringLiteral("pid"), r.pid},
                                {QStringLiteral("icon"), smart_guard_card::rowIcon(r)},
                                {QStringLiteral("title"), smart_guard_card::rowTitle(r)},
                                {QStringLiteral("reason"), r.reason},
                                {QStringLiteral("calmed"), r.calmed}});
    return list;
}

QString SmartGuardCardPresenter::quitTitle() const {
    return confirmQuit_ ? QStringLiteral("Quit ") + confirmQuit_->name + QStringLiteral("?") : QString();
}

// Returns a copy, so the entry outlives a redraw that replaces the list. A pid without a row gives
// none, and the actions then leave the guard alone.
std::optional<Runaway> SmartGuardCardPresenter::shownEntry(int pid) const {
    const auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Runaway& r) { return r.pid == pid; });
    return it == shown_.end() ? std::nullopt : std::optional<Runaway>(*it);
}

void SmartGuardCardPresenter::calm(int pid) {
    SmartGuard* g = source();
    const std::optional<Runaway> entry = shownEntry(pid);
    if (g && entry) g->calm(*entry);
}

void SmartGuardCardPresenter::askQuit(int pid) {
    // A pid that is no longer listed leaves nothing pending, which also drops a question still
    // open for another app.
    confirmQuit_ = shownEntry(pid);
    emit changed();
}

void SmartGuardCardPresenter::confirmQuit() {
    // The entry is taken out before the signal, so the view already reads that no quit is pending,
    // and a second call quits nothing. It is the entry as it stood at askQuit, even if the list
    // has changed since.
    const std::optional<Runaway> entry = std::exchange(confirmQuit_, std::nullopt);
    emit changed();
    if (SmartGuard* g = source(); g && entry) g->quit(*entry);
}

void SmartGuardCardPresenter::cancelQuit() {
    if (!confirmQuit_) return;
    confirmQuit_.reset();
    emit changed();
}

void SmartGuardCardPresenter::ignoreToday(int pid) {
    SmartGuard* g = source();
    const std::optional<Runaway> entry = shownEntry(pid);
    if (g && entry) g->ignoreToday(*entry);
}

} // namespace tavimo
