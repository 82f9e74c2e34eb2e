#pragma once

#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"
#include "sampling/GPUClientSample.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavimo {

// The Geek "Settings" group of the Boost tab: which switch rows show, what they
// read, and how many count as on.
namespace boost_settings {

// Everything the rows depend on, read fresh for every draw.
struct State {
    bool autoBoostEnabled = false;
    bool performanceEnabled = false;
    bool autoOffEnabled = false;
    bool heatGuardEnabled = false;
    bool openAtLogin = false;
    bool learnRestarts = false;
    AIOptions options;
    AIWorkload workload = AIWorkload::unknown;
    bool hasGPUSwitch = false;
    bool appleSilicon = false;
    // Spotlight, iCloud, Photos and Siri are the background work a boost slows.
    bool appleHelpers = false;
    QStringList modelFolders;
    bool lowPowerOn = false;
    std::optional<QString> autoBoostedAppName;
};

struct Row {
    QString key;  // names the switch for the write-back
    QString icon;
    QString title;
    bool needsPassword = false;
    QString help;
    bool on = false;
    bool counted = false;  // takes part in the "N on" count
    bool heatLimitBelow = false;  // the heat-limit picker follows this row
};

// Section "Automatic", without the note and the heat-limit picker.
std::vector<Row> automaticRows(const State& state);
// Section "Boost button".
std::vector<Row> boostButtonRows(const State& state);
// The switches that are on among the counted visible rows.
int onCount(const State& state);
QString countText(int count);

// The note while Autopilot boosts an app (markdown: the name in bold); none otherwise.
std::optional<QString> autopilotNote(const std::optional<QString>& appName);
// The heat-limit picker: its four values, the index of `heatLimitC` (-1 for another
// value) and its help text from the profile's limit.
const std::vector<std::pair<QString, double>>& heatLimitChoices();
int heatLimitIndex(double heatLimitC);
QString heatLimitHelp(double profileHeatLimitC);

// The "Also using the GPU" list: shown for a workload that is not `cpu`; at most four.
struct GPURow {
    int pid = 0;
    QString name;
    QString percentText;  // empty without a measured share
};
bool showsGPUList(AIWorkload workload, const std::vector<GPUClientSample>& clients);
std::vector<GPURow> gpuRows(const std::vector<GPUClientSample>& clients);

} // namespace boost_settings
} // namespace tavimo
