/*
 * Answers the card's property reads straight from the Ollama client and the hub and keeps no copy
 * of their state, leaving wording and arithmetic to the ollama_card functions. Client and hub can
 * each be absent, so getters fall back to false, zero, an empty string or a fixed text. The client
 * holds two sets of settings: the switches read and replace the edited set, while the applied set
 * serves for comparison and for the count. Edits reach the applied side only through apply().
 */
#include "ui/models/OllamaCardPresenter.h"

#include "app/AppModel.h"
#include "models/Ollama.h"
#include "platform/Clock.h"
#include "ui/models/OllamaCardText.h"

namespace tavimo {

namespace oc = ollama_card;

bool OllamaCardPresenter::shownInPanel() const { return ollama() && (ollama()->isInstalled() || ollama()->isRunning()); }
bool OllamaCardPresenter::running() const { return ollama() && ollama()->isRunning(); }
// Stricter than the texts below, which ask only for a loaded model and not for a running server.
bool OllamaCardPresenter::modelLoaded() const { return running() && ollama()->loadedModel().has_value(); }

namespace {

// Folds "no client" and "no model" into one empty optional, so the getters below have a single
// case to test.
std::optional<OllamaModel> loaded(const Ollama* client) {
    return client ? client->loadedModel() : std::nullopt;
}

std::optional<OllamaSpeed> shownSpeed(const Ollama* client) {
    return client ? oc::latestSpeed(client->speedNormal(), client->speedBoosted()) : std::nullopt;
}

} // namespace

QString OllamaCardPresenter::modelName() const {
    const auto m = loaded(ollama());
    return m ? m->name : QString();
}

QString OllamaCardPresenter::sizeText() const {
    const auto m = loaded(ollama());
    return m ? oc::sizeText(*m) : QString();
}

double OllamaCardPresenter::gpuFraction() const {
    const auto m = loaded(ollama());
    return m ? oc::gpuFraction(*m) : 0;
}

QString OllamaCardPresenter::placementText() const {
    const auto m = loaded(ollama());
    // Without a hub the machine counts as not Apple silicon, which selects the Intel wording for a
    // model with no GPU memory.
    return m ? oc::placementText(*m, hub() && hub()->hardware().isAppleSilicon) : QString();
}

QString OllamaCardPresenter::unloadText() const {
    const auto m = loaded(ollama());
    if (!m) return {};
    // The hub's clock comes first, so the countdown follows whatever time the hub runs on; the
    // system's UTC time only stands in when there is no hub.
    return oc::unloadText(*m, hub() ? hub()->clock().now() : QDateTime::currentDateTimeUtc());
}

bool OllamaCardPresenter::measuring() const { return ollama() && ollama()->isMeasuring(); }
QString OllamaCardPresenter::measureStatus() const { return ollama() ? ollama()->measureStatus() : QString(); }
bool OllamaCardPresenter::speedShown() const { return shownSpeed(ollama()).has_value(); }

QString OllamaCardPresenter::speedText() const {
    const auto s = shownSpeed(ollama());
    return s ? oc::speedText(s->tokensPerSecond) : QString();
}

QString OllamaCardPresenter::speedComparison() const {
    const auto s = shownSpeed(ollama());
    // A speed can only come from an existing client, so ollama() needs no second null test in this
    // branch.
    return s ? oc::speedComparison(*s, ollama()->speedNormal(), ollama()->speedBoosted()) : QString();
}

int OllamaCardPresenter::settingsOnCount() const {
    // Counts the applied settings, so flipping a switch leaves the number alone until the change
    // is applied.
    return ollama() ? oc::settingsOnCount(ollama()->appliedSettings()) : 0;
}

int OllamaCardPresenter::keepAliveIndex() const {
    // The index is a position in allKeepAlive(), the same list setKeepAliveIndex() reads, so the
    // view's choices must keep that order. A value not in the list gives -1.
    return ollama() ? int(OllamaSettings::allKeepAlive().indexOf(ollama()->settings().keepAlive)) : 0;
}

bool OllamaCardPresenter::flashAttention() const { return ollama() && ollama()->settings().flashAttention; }
bool OllamaCardPresenter::smallerCache() const { return ollama() && ollama()->settings().smallerCache; }
bool OllamaCardPresenter::oneModelAtATime() const { return ollama() && ollama()->settings().oneModelAtATime; }
bool OllamaCardPresenter::applying() const { return ollama() && ollama()->isApplying(); }

bool OllamaCardPresenter::applyEnabled() const {
    return ollama() && oc::applyEnabled(ollama()->settings(), ollama()->appliedSettings(), ollama()->isApplying());
}

bool OllamaCardPresenter::restartShown() const {
    return ollama() && ollama()->needsRestart() && !ollama()->isApplying();
}

QString OllamaCardPresenter::closingLine() const {
    // A message from the client takes the place of the standing hint for as long as it is not
    // empty.
    if (ollama() && !ollama()->settingsMessage().isEmpty()) return ollama()->settingsMessage();
    return QStringLiteral("These settings last until the Mac restarts. Tavimo puts them back when it opens.");
}

void OllamaCardPresenter::appeared() {
    if (ollama()) ollama()->refreshSettings();
}

void OllamaCardPresenter::testSpeed() {
    // A call during a running test is dropped. The hub's busy state goes along as the argument,
    // false when there is no hub.
    if (ollama() && !ollama()->isMeasuring()) ollama()->measureSpeed(hub() && hub()->isBusy());
}

void OllamaCardPresenter::setKeepAliveIndex(int index) {
    const auto cases = OllamaSettings::allKeepAlive();
    // A view can report -1 for "nothing selected"; that and indexes past the end leave the
    // settings as they are.
    if (!ollama() || index < 0 || index >= cases.size()) return;
    // Copy, change one field, set the whole value back: the other edited settings survive.
    // setOneModelAtATime() works the same way.
    OllamaSettings s = ollama()->settings();
    s.keepAlive = cases[index];
    ollama()->setSettings(s);
}

void OllamaCardPresenter::setFlashAttention(bool on) {
    // Goes through the helper instead of setting the field, because this switch can also change
    // the smaller cache; setSmallerCache() does so for the reverse case.
    if (ollama()) ollama()->setSettings(oc::withFlashAttention(ollama()->settings(), on));
}

void OllamaCardPresenter::setSmallerCache(bool on) {
    if (ollama()) ollama()->setSettings(oc::withSmallerCache(ollama()->settings(), on));
}

void OllamaCardPresenter::setOneModelAtATime(bool on) {
    if (!ollama()) return;
    OllamaSettings s = ollama()->settings();
    s.oneModelAtATime = on;
    ollama()->setSettings(s);
}

void OllamaCardPresenter::apply() {
    // Tests the button's own condition again, so a call with nothing changed or during an apply
    // has no effect.
    if (applyEnabled()) ollama()->applySettings();
}

void OllamaCardPresenter::restart() {
    if (ollama() && !ollama()->isApplying()) ollama()->restartOnly();
}

} // namespace tavimo
