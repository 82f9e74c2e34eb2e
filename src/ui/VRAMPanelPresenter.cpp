/*
 * Prepares the VRAM panel's GPU cards, app rows and settings for the view. A hub change rebuilds
 * the cards and rows as stored lists, while the settings getters work from the hub's current
 * values on each read. The quit question is kept here as a pending pid and shown by rebuilding the
 * rows. Segment choices travel as positions, so the titles, the shown index and the choose methods
 * must use the same segment list. Without a hub the lists are empty and the actions do not reach
 * an app.
 */
#include "ui/VRAMPanelPresenter.h"

#include "app/AppModel.h"
#include "app/MemoryRecords.h"
#include "boost/BoostVocabulary.h"
#include "platform/DesktopTerms.h"
#include "ui/VRAMPanelText.h"

#include <cmath>
#include <functional>

namespace tavimo {

namespace vt = vram_tab;

void VRAMPanelPresenter::setGeek(bool geek) {
    if (geek == geek_) return;
    geek_ = geek;
    emit changed();
}

// Three states reach the view: true, false, or an invalid QVariant when no value was set.
QVariant VRAMPanelPresenter::hasGPUSwitchValue() const { return hasGPUSwitch_ ? QVariant(*hasGPUSwitch_) : QVariant(); }

void VRAMPanelPresenter::setHasGPUSwitch(const QVariant& value) {
    // Undefined or null from QML clears the set value, instead of being read as false.
    const std::optional<bool> fact = value.isValid() && !value.isNull() ? std::optional(value.toBool()) : std::nullopt;
    if (fact == hasGPUSwitch_) return;
    hasGPUSwitch_ = fact;
    emit changed();
}

// A value set through the property wins, even when it is false; otherwise the machine is asked.
bool VRAMPanelPresenter::switchFact() const {
    return hasGPUSwitch_ ? *hasGPUSwitch_ : BoostVocabulary::hasGPUSwitch();
}

// 16 GB gives 17179869184 bytes. Rounding keeps a tiny error in the double from costing a byte;
// without a hub the size is 0.
std::uint64_t VRAMPanelPresenter::physicalMemoryBytes() const {
    // The probe divides the installed memory by 2^30, which a double carries exactly.
    return hub() ? std::uint64_t(std::llround(hub()->hardware().ramGB * 1073741824.0)) : 0;
}

bool VRAMPanelPresenter::gpusSampled() const { return hub() && hub()->gpusSampled(); }

// Counts the stored cards, so it is right only after hubChanged has filled them for the current
// hub.
QString VRAMPanelPresenter::gpuStandIn() const { return vt::gpuStandIn(gpusSampled(), std::size_t(gpuCards_.size())); }

// Clears before testing the hub, so a removed hub leaves no old cards or rows. The signal comes
// last, after both lists are complete, because the view reads them as soon as it is emitted.
void VRAMPanelPresenter::hubChanged() {
    gpuCards_.clear();
    if (hub()) {
        for (const GPUInfo& gpu : hub()->gpus()) {
            const vt::MemoryRow row = vt::memoryRow(gpu.usedBytes, gpu.totalBytes);
            // A missing utilization becomes an empty text, which keeps it apart from a GPU that is
            // really at 0.
            gpuCards_.append(QVariantMap{{QStringLiteral("name"), gpu.name},
                                         {QStringLiteral("symbol"), vt::gpuSymbol(gpu)},
                                         {QStringLiteral("busy"), gpu.utilization ? vt::busyText(*gpu.utilization) : QString()},
                                         {QStringLiteral("bar"), row.bar},
                                         {QStringLiteral("text"), row.text},
                                         {QStringLiteral("fraction"), row.fraction},
                                         {QStringLiteral("red"), row.red},
                                         {QStringLiteral("usedText"), row.usedText},
                                         {QStringLiteral("freeText"), row.freeText}});
        }
    }
    rebuildApps();
    emit changed();
}

// Does not emit changed; each caller does so once its own state is settled. The pending pid is
// left alone here, so a refresh from the hub does not dismiss an open quit question.
void VRAMPanelPresenter::rebuildApps() {
    apps_.clear();
    if (!hub()) return;
    // Built once per change and shared by the header's count and the rows.
    const std::vector<GPUApp> list = hub()->gpuApps();
    // Read once for the whole list, so the rows are compared with the same target. An empty target
    // or pending pid equals no app's pid, so no row is marked.
    const std::optional<AppModel::PID> target = hub()->aiTargetPID();
    for (const GPUApp& app : list)
        apps_.append(QVariantMap{{QStringLiteral("pid"), app.pid},
                                 {QStringLiteral("name"), app.name},
                                 {QStringLiteral("percent"), app.percent ? vt::percentText(*app.percent) : QString()},
                                 {QStringLiteral("boosted"), target == app.pid},
                                 {QStringLiteral("pending"), pendingQuit_ == app.pid},
                                 {QStringLiteral("tip"), vt::quitTip(app.name)}});
}

// Only marks the row. One question can be open at a time: asking about another app replaces the
// first.
void VRAMPanelPresenter::askQuit(int pid) {
    pendingQuit_ = pid;
    rebuildApps();
    emit changed();
}

void VRAMPanelPresenter::confirmQuit(int pid) {
    // The question is closed before the hub is asked to quit the app, so any change the hub
    // signals in response finds no pending row.
    cancelQuit();
    if (hub()) hub()->quitApp(pid);
}

// Also serves confirmQuit, so it must clear only the question and never touch the app.
void VRAMPanelPresenter::cancelQuit() {
    pendingQuit_.reset();
    rebuildApps();
    emit changed();
}

void VRAMPanelPresenter::refreshSettings() {
    if (hub()) hub()->refreshGPUSettings();
}

namespace {
// The switch test comes in as a function so that it runs only when needed: && skips it when no
// mode was read. Without a hub only the geek flag is filled in and the other facts keep their
// defaults.
vt::SettingsFacts facts(AppModel* hub, bool geek, const std::function<bool()>& hasSwitch) {
    vt::SettingsFacts f;
    f.geek = geek;
    if (!hub) return f;
    f.switchMode = hub->gpuSwitchMode();
    // The dual-GPU fact is worked out only where a switch mode was read at all.
    f.hasGPUSwitch = f.switchMode && hasSwitch();
    f.appleSilicon = hub->hardware().isAppleSilicon;
    return f;
}
} // namespace

bool VRAMPanelPresenter::settingsShown() const {
    // The lambda calls switchFact, so a value set through hasGPUSwitch reaches the rule as well.
    return vt::settingsShown(facts(hub(), geek_, [this] { return switchFact(); }));
}

bool VRAMPanelPresenter::graphicsShown() const {
    return vt::graphicsShown(facts(hub(), geek_, [this] { return switchFact(); }));
}

QStringList VRAMPanelPresenter::graphicsTitles() {
    QStringList titles;
    for (const vt::Segment& s : vt::graphicsSegments()) titles << s.title;
    return titles;
}

// -1 means that no segment is selected, as there is no hub to ask.
int VRAMPanelPresenter::graphicsIndex() const { return hub() ? vt::graphicsIndex(hub()->gpuSwitchMode()) : -1; }

QString VRAMPanelPresenter::graphicsTip() const { return vt::graphicsTip(hub() ? hub()->gpuSwitchMode() : std::nullopt); }

// The dual-GPU fact is passed as false without being worked out, so this getter does not ask
// BoostVocabulary.
bool VRAMPanelPresenter::memoryShown() const { return hub() && vt::memoryShown({geek_, {}, false, hub()->hardware().isAppleSilicon}); }

// The segments depend on the installed memory, so unlike the graphics titles they cannot be
// static.
QStringList VRAMPanelPresenter::memoryTitles() const {
    QStringList titles;
    for (const vt::Segment& s : vt::memorySegments(physicalMemoryBytes())) titles << s.title;
    return titles;
}

// The limit is in MB but the memory size in bytes; memoryIndex takes them in that order.
int VRAMPanelPresenter::memoryIndex() const {
    return hub() ? vt::memoryIndex(hub()->gpuWiredLimitMB(), physicalMemoryBytes()) : 0;
}

QStringList VRAMPanelPresenter::tips() const {
    return hub() ? vt::tips(hub()->gpus(), hub()->hardware().isAppleSilicon, DesktopTerms::system()) : QStringList();
}

// The index is turned into the segment's value, and that value, not the position, is what the hub
// gets.
void VRAMPanelPresenter::chooseGraphics(int index) {
    const std::vector<vt::Segment>& segments = vt::graphicsSegments();
    if (!hub() || index < 0 || index >= int(segments.size())) return;
    hub()->setGPUSwitch(int(segments[std::size_t(index)].value));
}

void VRAMPanelPresenter::chooseMemory(int index) {
    // Built from the same memory size as memoryTitles, so an index taken from the titles finds its
    // own segment.
    const std::vector<vt::Segment> segments = vt::memorySegments(physicalMemoryBytes());
    // Also refuses a negative index, which the cast to size_t below would turn into a huge one.
    if (!hub() || index < 0 || index >= int(segments.size())) return;
    hub()->setGPUMemoryLimit(segments[std::size_t(index)].value);
}

} // namespace tavimo
