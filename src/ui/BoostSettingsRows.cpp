/*
 * Decides which switches the settings group offers, in what order, and with what words, from one
 * State value. automaticRows returns a fixed set, while boostButtonRows leaves out switches that
 * do not fit the workload or the machine. onCount builds both lists again, so the count follows
 * the same visibility rules as the rows. The remaining functions serve the Autopilot note, the
 * heat-limit picker and the GPU list, and none of them changes the state it is given.
 */
#include "ui/BoostSettingsRows.h"

#include <cmath>

namespace tavimo::boost_settings {

// The values fill Row by position: key, icon, title, needsPassword, help, on, counted. Changing
// the order of Row's fields would shift them. The last two rows pass false for counted, so opening
// at login and learning from restarts never raise the "N on" figure.
std::vector<Row> automaticRows(const State& s) {
    std::vector<Row> rows{
        {QStringLiteral("autopilot"), QStringLiteral("wand.and.stars"), QStringLiteral("Autopilot"), false,
         QStringLiteral("Boosts a busy app by itself. No password."), s.autoBoostEnabled, true},
        {QStringLiteral("performance"), QStringLiteral("music.note"), QStringLiteral("Performance mode"), false,
         QStringLiteral("Protects Traktor, rekordbox, Serato, Ableton and other music apps while they're open."),
         s.performanceEnabled, true},
        {QStringLiteral("autoOff"), QStringLiteral("timer"), QStringLiteral("Off when idle"), false,
         QStringLiteral("Ends Boost after 2 quiet minutes."), s.autoOffEnabled, true},
        {QStringLiteral("pauseHelpers"), QStringLiteral("pause.circle"), QStringLiteral("Pause background work"), false,
         s.appleHelpers ? QStringLiteral("Slows Photos, iCloud, Spotlight and Siri while boosting.")
                        : QStringLiteral("Slows file indexing and software updates while boosting."),
         s.options.pauseHelpers, true},
        {QStringLiteral("heatGuard"), QStringLiteral("thermometer.medium"), QStringLiteral("Heat guard"), false,
         QStringLiteral("Eases off the app when the CPU gets too hot."), s.heatGuardEnabled, true},
        {QStringLiteral("openAtLogin"), QStringLiteral("power"), QStringLiteral("Open at login"), false,
         QStringLiteral("Starts quietly in the menu bar when you log in, so it can speed up every restart."),
         s.openAtLogin, false},
        {QStringLiteral("learnRestarts"), QStringLiteral("arrow.clockwise.circle"),
         QStringLiteral("Learn from every restart"), false,
         QStringLiteral("Times how fast your Mac is ready after it starts, and runs login apps that slow it down in "
                        "the background until it's ready."),
         s.learnRestarts, false},
    };
    // While the guard is on, its limit is picked on the line under its switch.
    for (Row& row : rows)
        if (row.key == QLatin1String("heatGuard")) row.heatLimitBelow = s.heatGuardEnabled;
    return rows;
}

// Rows appear in the order they are pushed. Each `on` comes from the stored options, so a hidden
// row's choice is kept and shows again once its condition holds.
std::vector<Row> boostButtonRows(const State& s) {
    std::vector<Row> rows;
    const AIOptions& o = s.options;
    // The workload tests exclude rather than select: a gpu workload loses the two CPU rows and a
    // cpu workload loses the GPU rows, so an unknown one keeps both kinds, as far as the hardware
    // allows.
    if (s.workload != AIWorkload::gpu) {
        rows.push_back({QStringLiteral("topPriority"), QStringLiteral("arrow.up.circle"), QStringLiteral("Top priority"),
                        true, QStringLiteral("The app gets the CPU first."), o.topPriority, true});
        rows.push_back({QStringLiteral("lowerOthers"), QStringLiteral("tortoise"), QStringLiteral("Hold back other apps"),
                        false, QStringLiteral("Slows other busy apps."), o.lowerOthers, true});
    }
    if (s.workload != AIWorkload::cpu && s.hasGPUSwitch)
        rows.push_back({QStringLiteral("discreteGPU"), QStringLiteral("bolt.horizontal"), QStringLiteral("Discrete GPU"),
                        true, QStringLiteral("Uses the stronger graphics chip."), o.discreteGPU, true});
    if (s.workload != AIWorkload::cpu && s.appleSilicon)
        rows.push_back({QStringLiteral("gpuMemoryBoost"), QStringLiteral("square.stack.3d.up"),
                        QStringLiteral("More GPU memory"), true, QStringLiteral("Fits bigger AI models. Resets on restart."),
                        o.gpuMemoryBoost, true});
    rows.push_back({QStringLiteral("freeMemory"), QStringLiteral("memorychip"), QStringLiteral("Free memory"), true,
                    QStringLiteral("Clears cached memory first."), o.freeMemory, true});
    rows.push_back({QStringLiteral("keepAwake"), QStringLiteral("moon.zzz"), QStringLiteral("Stay awake"), false,
                    QStringLiteral("No sleep until the app quits."), o.keepAwake, true});
    // The help lists the folders one per line. With no folders the row is left out, which is also
    // how the presenter hides it on a system without backups.
    if (!s.modelFolders.isEmpty())
        rows.push_back({QStringLiteral("excludeFromBackup"), QStringLiteral("clock.arrow.circlepath"),
                        QStringLiteral("Skip models in backups"), false,
                        QStringLiteral("Time Machine skips:\n") + s.modelFolders.join(u'\n'), o.excludeFromBackup, true});
    // Offered only while Low Power Mode is on, so the row can come and go between refreshes.
    if (s.lowPowerOn)
        rows.push_back({QStringLiteral("lowPowerOff"), QStringLiteral("battery.25"), QStringLiteral("Low Power Mode off"),
                        true, QStringLiteral("Low Power Mode slows the Mac."), o.lowPowerOff, true});
    return rows;
}

// A switch that is on but hidden does not count. With Autopilot, Free memory, Open at login and
// Top priority on under a gpu workload, the result is 2: Open at login is not counted and Top
// priority has no row.
int onCount(const State& state) {
    int count = 0;
    for (const auto& rows : {automaticRows(state), boostButtonRows(state)})
        for (const Row& row : rows)
            if (row.counted && row.on) ++count;
    return count;
}

QString countText(int count) { return QString::number(count) + QStringLiteral(" on"); }

// No app name means no note; the presenter turns that into an empty string.
std::optional<QString> autopilotNote(const std::optional<QString>& appName) {
    if (!appName) return std::nullopt;
    return QStringLiteral("Changes here are saved for **") + *appName +
           QStringLiteral("** and used every time it's boosted.");
}

// 0 is the stored value for "Auto", not a temperature. The titles, the index lookup and the
// write-back share this one list, so adding or moving a choice keeps them in step. It is static,
// so the returned reference stays valid.
const std::vector<std::pair<QString, double>>& heatLimitChoices() {
    static const std::vector<std::pair<QString, double>> choices{
        {QStringLiteral("Auto"), 0}, {QStringLiteral("80°"), 80}, {QStringLiteral("85°"), 85}, {QStringLiteral("90°"), 90}};
    return choices;
}

// Compares exactly, which works because the choices are whole numbers: 85 gives 2, while 87 gives
// -1 and so selects none of them.
int heatLimitIndex(double heatLimitC) {
    const auto& choices = heatLimitChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].second == heatLimitC) return int(i);
    return -1;
}

// The fraction is cut off, so a profile limit of 94.7 reads "Auto = 94 °C for this Mac."
QString heatLimitHelp(double profileHeatLimitC) {
    return QStringLiteral("Auto = ") + QString::number(std::int64_t(std::trunc(profileHeatLimitC))) +
           QStringLiteral(" °C for this Mac.");
}

// An unknown workload shows the list as well, provided there is at least one client.
bool showsGPUList(AIWorkload workload, const std::vector<GPUClientSample>& clients) {
    return workload != AIWorkload::cpu && !clients.empty();
}

// Takes the first four clients in the order given, without sorting, so the caller's order decides
// who is listed. A measured 12.5 reads "13%"; a client without a figure keeps its row with an
// empty text.
std::vector<GPURow> gpuRows(const std::vector<GPUClientSample>& clients) {
    std::vector<GPURow> rows;
    for (const GPUClientSample& client : clients) {
        if (rows.size() == 4) break;
        rows.push_back({client.pid, client.name,
                        client.percent ? QString::number(std::llround(*client.percent)) + u'%' : QString()});
    }
    return rows;
}

} // namespace tavimo::boost_settings
