/*
 * Answers questions about process names from fixed tables: which kind of creative app a name
 * belongs to, whether the process may be held back, and what a helper is called for the user. The
 * keyword search goes through a cache shared by all threads under one lock, while the other tables
 * are built on first use and only read afterwards. The protected names and the helpers are each
 * joined with entries from the platform layer. Two further checks look at the machine itself, for
 * model folders on disk and for a mix of graphics chips.
 */
#include "boost/BoostVocabulary.h"

#include "platform/CommandTable.h"
#include "platform/GPURegistry.h"
#include "platform/PlatformProcessNames.h"
#include "sampling/GPUInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>

namespace tavimo {

namespace {

struct KindKeywords {
    AppKind kind;
    std::vector<QString> keywords;
};

// The order of the kinds matters, because classify() returns the first match: a name that fits
// both an AI and a video keyword counts as AI. Keywords must be in lower case, since they are
// compared with a lowered name.
const std::vector<KindKeywords>& appKindKeywords() {
    static const std::vector<KindKeywords> table{
        {AppKind::ai,
         {"ollama", "llama", "lm studio", "lmstudio", "llamafile", "koboldcpp", "gpt4all", "localai", "jan", "msty",
          "mlx", "whisper", "comfyui", "diffusionbee", "draw things", "invokeai", "vllm", "python",
          "stable diffusion"}},
        {AppKind::video,
         {"resolve", "davinci", "final cut", "imovie", "movavi", "premiere", "after effects", "media encoder",
          "compressor", "handbrake", "ffmpeg", "obs", "streamlabs", "twitch studio", "screenflow", "camtasia",
          "capcut", "filmora", "luma", "blackmagic", "topaz video"}},
        {AppKind::audio,
         {"fl studio", "ableton", "logic pro", "garageband", "reaper", "pro tools", "cubase", "studio one", "bitwig",
          "izotope", "audition", "mixed in key", "traktor", "rekordbox", "serato", "virtual dj", "virtualdj", "djay",
          "mixxx", "maschine", "mainstage"}},
        {AppKind::graphics,
         {"blender", "cinema 4d", "photoshop", "lightroom", "darkroom", "pixelmator", "affinity", "topaz photo",
          "unity", "unreal"}},
    };
    return table;
}

// Maximal runs of letters or numbers; every other character separates.
QStringList words(const QString& text) {
    QStringList out;
    QString current;
    // Goes by whole code points, since half of a surrogate pair is not a letter and would split a
    // word. "python3.11" gives "python3" and "11".
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            out << current;
            current.clear();
        }
    }
    // The last word has no separator after it to push it out.
    if (!current.isEmpty()) out << current;
    return out;
}

// Held for every access to the cache, because names may be looked up from any thread.
QMutex appKindLock;
QHash<QString, std::optional<AppKind>>& appKindCache() {
    static QHash<QString, std::optional<AppKind>> cache;
    return cache;
}
// Checked before an insert and only when exceeded, so the cache can reach 4001 entries before it
// is emptied.
constexpr int kAppKindCacheLimit = 4000;

} // namespace

std::optional<AppKind> BoostVocabulary::classify(const QString& processName) {
    const QString lower = processName.toLower();
    const QStringList nameWords = words(lower);
    for (const KindKeywords& entry : appKindKeywords()) {
        for (const QString& keyword : entry.keywords) {
            // A keyword with a space can't match a single word, so it is looked for anywhere in
            // the whole name. The others must begin a word: "obs" matches "OBS Studio" but not
            // "jobs".
            if (keyword.contains(QLatin1Char(' '))) {
                if (lower.contains(keyword)) return entry.kind;
            } else {
                for (const QString& w : nameWords)
                    if (w.startsWith(keyword)) return entry.kind;
            }
        }
    }
    return std::nullopt;
}

// Looks in the cache first and classifies only on a miss. A name without a kind is cached too, so
// the iterator, not the value, tells a miss from a stored "none".
std::optional<AppKind> BoostVocabulary::appKind(const QString& processName) {
    {
        QMutexLocker lock(&appKindLock);
        const auto it = appKindCache().constFind(processName);
        if (it != appKindCache().constEnd()) return *it;
    }
    // Runs without the lock, so other threads aren't held up. Two threads may classify the same
    // name at once, which does no harm: both get the same answer, and the second insert replaces
    // the first.
    const std::optional<AppKind> kind = classify(processName);
    QMutexLocker lock(&appKindLock);
    // Drops everything instead of tracking which entries are old; a dropped name is simply
    // classified again when next asked for.
    if (appKindCache().size() > kAppKindCacheLimit) appKindCache().clear();
    appKindCache().insert(processName, kind);
    return kind;
}

int BoostVocabulary::appKindCacheSize() {
    QMutexLocker lock(&appKindLock);
    return int(appKindCache().size());
}

void BoostVocabulary::clearAppKindCache() {
    QMutexLocker lock(&appKindLock);
    appKindCache().clear();
}

// Names are compared whole and with their case; isHoldable() adds the looser checks.
const QSet<QString>& BoostVocabulary::protectedProcesses() {
    static const QSet<QString> names{
        "WindowServer", "loginwindow", "Dock", "SystemUIServer", "ControlCenter", "NotificationCenter", "Finder",
        "WallpaperAgent", "ScreenSaverEngine", "legacyScreenSaver", "legacyScreenSaver-x86_64", "screensaverd",
        "coreaudiod", "audiomxd", "AudioComponentRegistrar", "VTDecoderXPCService", "VTEncoderXPCService",
        "universalaccessd", "TextInputMenuAgent", "CoreServicesUIAgent", "UserNotificationCenter", "Spotlight",
        "kernel_task", "launchd", "talagent", "WindowManager", "AirPlayXPCHelper", "coreaudio", "corebrightnessd",
        "displaypolicyd"};
    static const QSet<QString> withPlatform = [] {
        QSet<QString> all = names;
        for (const QString& name : platformProtectedProcesses()) all.insert(name);
        return all;
    }();
    return withPlatform;
}

// Several processes may share one friendly name, so a list made for the user has to drop repeats
// itself.
const std::vector<std::pair<QString, QString>>& BoostVocabulary::knownHelpers() {
    static const std::vector<std::pair<QString, QString>> helpers{
        {"photoanalysisd", "Photos analysis"},
        {"mediaanalysisd", "Photos analysis"},
        {"bird", "iCloud sync"},
        {"cloudd", "iCloud sync"},
        {"fileproviderd", "iCloud sync"},
        {"mdworker_shared", "Spotlight indexing"},
        {"mdworker", "Spotlight indexing"},
        {"suggestd", "Siri suggestions"},
        {"knowledge-agent", "Siri suggestions"},
        {"nsurlsessiond", "Background downloads"},
        {"lghub_updater", "Logitech updater"},
        {"lghub_agent", "Logitech updater"},
        {"GoogleUpdater", "Google updater"},
        {"Google Software Update", "Google updater"},
        {"Adobe Desktop Service", "Adobe Creative Cloud"},
        {"Creative Cloud", "Adobe Creative Cloud"},
    };
    static const std::vector<std::pair<QString, QString>> withPlatform = [] {
        std::vector<std::pair<QString, QString>> all = helpers;
        all.insert(all.end(), platformHelpers().begin(), platformHelpers().end());
        return all;
    }();
    return withPlatform;
}

std::optional<QString> BoostVocabulary::helperName(const QString& processName) {
    static const QHash<QString, QString> lookup = [] {
        QHash<QString, QString> map;
        // A later entry replaces an earlier one with the same process name, so the platform's
        // friendly name wins over the one listed here.
        for (const auto& [name, friendly] : knownHelpers()) map.insert(name, friendly);
        return map;
    }();
    const auto it = lookup.constFind(processName);
    if (it == lookup.constEnd()) return std::nullopt;
    return *it;
}

bool BoostVocabulary::isHoldable(const QString& name) {
    if (protectedProcesses().contains(name)) return false;
    const QString lower = name.toLower();
    // These ignore case and catch variants that the exact list lacks: "MyWallpaperAgent" is
    // refused although only "WallpaperAgent" is listed.
    return !lower.contains(QLatin1String("screensaver")) && !lower.contains(QLatin1String("wallpaper")) &&
           !lower.startsWith(QLatin1String("coreaudio"));
}

QString BoostVocabulary::appName(const QString& processName) {
    // Cuts at the first " Helper", so "Foo Helper (Renderer)" becomes "Foo". The leading space is
    // part of the match, which leaves "FooHelper" whole.
    const qsizetype cut = processName.indexOf(QLatin1String(" Helper"));
    return cut < 0 ? processName : processName.left(cut);
}

QStringList BoostVocabulary::modelFolders(const QString& home) {
    // An empty `home` stands for the current user's home folder; passing another one makes the
    // search run there.
    const QString base = home.isEmpty() ? QDir::homePath() : home;
#ifdef __APPLE__
    const QString appSupport = QStringLiteral("Library/Application Support");
#else
    // The per-user data folder is where apps keep what macOS puts in Application Support.
    const QString appSupport = QStringLiteral(".local/share");
#endif
    const QStringList relative{QStringLiteral(".ollama/models"),
                               QStringLiteral(".lmstudio/models"),
                               QStringLiteral(".cache/lm-studio/models"),
                               QStringLiteral(".cache/huggingface"),
                               appSupport + QStringLiteral("/nomic.ai/GPT4All"),
                               QStringLiteral("jan/models")};
    QStringList found;
    for (const QString& r : relative) {
        const QString path = QDir(base).filePath(r);
        // Keeps the order of the list above and returns only what exists now, so the result may be
        // empty.
        if (QFileInfo::exists(path)) found << path;
    }
    return found;
}

bool BoostVocabulary::detectGPUSwitch(const CommandTable& table, const std::function<std::vector<GPUInfo>()>& gpuList) {
    // Asked first, so that the GPUs are not listed at all when the power settings offer no switch.
    if (!table.powerSettingsListGPUSwitch()) return false;
    const std::vector<GPUInfo> gpus = gpuList();
    const auto own = [](const GPUInfo& g) { return g.hasOwnMemory(); };
    // Switching needs at least one chip with its own memory and one without. Two chips that both
    // have their own give false, and so does an empty list, for which any_of is false.
    return std::any_of(gpus.begin(), gpus.end(), own) && !std::all_of(gpus.begin(), gpus.end(), own);
}

bool BoostVocabulary::hasGPUSwitch() {
    // Probed once and kept for the life of the process, so a GPU added or removed later doesn't
    // change the answer.
    static const bool value = detectGPUSwitch(CommandTable::system(), [] { return GPUInfo::probeAll(GPURegistry::system()); });
    return value;
}

} // namespace tavimo
