#pragma once

#include "boost/AppKind.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavimo {

class CommandTable;
struct GPUInfo;

// The words the app speaks about a boost in: the class of a creative app, the
// processes never touched, the helpers a boost pauses, the folders holding AI
// models and whether the machine can switch graphics chips. AIOptimizer carries
// them as its class-level tables; readers that only classify include this file.
// Safe from any thread.
class BoostVocabulary {
public:
    // Pure keyword classification of a process name.
    static std::optional<AppKind> classify(const QString& processName);
    // The same answer through a cache shared by every thread.
    static std::optional<AppKind> appKind(const QString& processName);
    // The names never touched, this platform's own desktop processes included.
    static const QSet<QString>& protectedProcesses();
    // Process name to friendly name, in table order, this platform's own helpers last.
    static const std::vector<std::pair<QString, QString>>& knownHelpers();
    // The friendly name of a known helper; none for any other name.
    static std::optional<QString> helperName(const QString& processName);
    static bool isHoldable(const QString& name);
    // The model folders under the home folder that exist now, in table order.
    static QStringList modelFolders(const QString& home = {});
    // Worked out once per run on first use, from the platform's own facts.
    static bool hasGPUSwitch();
    // The graphics-switch tests themselves, in order, each only when the earlier passed:
    // the power settings, then the GPU list (one GPU with memory of its own and one without).
    static bool detectGPUSwitch(const CommandTable& table, const std::function<std::vector<GPUInfo>()>& gpuList);
    // The name a held-back app is shown by: cut before the first " Helper".
    static QString appName(const QString& processName);
    // Number of names the class cache holds (for its size bound).
    static int appKindCacheSize();
    static void clearAppKindCache();
};

} // namespace tavimo
