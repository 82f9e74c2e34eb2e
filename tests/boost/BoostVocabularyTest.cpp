/*
 * Checks the lookups that decide how a boost treats a process by its name, plus the user's
 * workload choice, the model folders found in a home directory and the detection of a switchable
 * GPU. Most tests run a table of inputs through one static function and compare each answer. The
 * kind cache is shared by the whole process, so the tests that count its entries empty it before
 * and after. GPU detection gets scripted command output and a callback for the GPU list, so it
 * does not depend on the machine's hardware.
 */
#include "boost/BoostVocabulary.h"
#include "boost/WorkloadChoice.h"
#include "platform/macos/MacCommandTable.h"
#include "sampling/GPUInfo.h"
#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavimo;
using tavimo::test::FakeCommandRunner;

// Matching ignores case and looks at the start of each word, not just the first: "ÉPICE llama" is
// found through its second word. The word "AI" alone does not settle the kind, since "Topaz Video
// AI" is video and "Topaz Photo AI" is graphics.
TEST(AppKindClassifier, Table) {
    struct Case {
        const char* name;
        // Empty when no keyword matches, which is also the answer for an empty name.
        std::optional<AppKind> kind;
    };
    const std::vector<Case> cases{
        {"Ollama", AppKind::ai},
        {"ollama runner", AppKind::ai},
        {"llama-server", AppKind::ai},  // a word begins with "llama"
        {"Python", AppKind::ai},
        {"python3.11", AppKind::ai},
        {"janitor", AppKind::ai},  // a word begins with "jan"
        {"LM Studio Helper", AppKind::ai},
        {"Final Cut Pro", AppKind::video},
        {"Logic Pro X", AppKind::audio},
        {"Unity Hub", AppKind::graphics},
        {"Obsidian", AppKind::video},  // a word begins with "obs"
        {"Topaz Video AI", AppKind::video},
        {"Topaz Photo AI", AppKind::graphics},
        {"DaVinci Resolve", AppKind::video},
        {"com.blender.Blender", AppKind::graphics},  // "." separates words
        {"Google Chrome", std::nullopt},
        {"Google Chrome Helper (Renderer)", std::nullopt},
        {"Safari", std::nullopt},
        {"Finder", std::nullopt},
        {"finalcut", std::nullopt},  // a spaced keyword needs its space
        {"Xobs", std::nullopt},      // a word must begin with the keyword
        {"", std::nullopt},
        {"Ableton Live 12 Suite", AppKind::audio},
        {"ÉPICE llama", AppKind::ai},
    };
    for (const Case& c : cases) EXPECT_EQ(BoostVocabulary::classify(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(AppKindClassifier, WordsFollowUnicodeLettersAndNumbers) {
    // "é" is a letter, so "éobs" is one word that does not begin with "obs";
    // "–" is no letter, so it separates.
    EXPECT_EQ(BoostVocabulary::classify(QString::fromUtf8("éobs")), std::nullopt);
    EXPECT_EQ(BoostVocabulary::classify(QString::fromUtf8("x–obs")), AppKind::video);
}

TEST(AppKindCache, CachesEveryAnswerAndEmptiesPast4000Names) {
    BoostVocabulary::clearAppKindCache();
    EXPECT_EQ(BoostVocabulary::appKind(QStringLiteral("Safari")), std::nullopt);
    EXPECT_EQ(BoostVocabulary::appKind(QStringLiteral("Ollama")), AppKind::ai);
    // "Safari" has no kind, yet it takes an entry like "Ollama" does, so names without a match are
    // not classified again on each lookup.
    EXPECT_EQ(BoostVocabulary::appKindCacheSize(), 2);
    EXPECT_EQ(BoostVocabulary::appKind(QStringLiteral("Ollama")), AppKind::ai);
    EXPECT_EQ(BoostVocabulary::appKindCacheSize(), 2);

    // Starts at the current size, 2, so proc2 to proc4000 add 3999 new names and bring the cache
    // to 4001.
    for (int i = BoostVocabulary::appKindCacheSize(); i < 4001; ++i) BoostVocabulary::appKind(QStringLiteral("proc%1").arg(i));
    EXPECT_EQ(BoostVocabulary::appKindCacheSize(), 4001);
    // The limit is tested before the new name is stored: 4001 entries are more than 4000, so the
    // cache is emptied and then holds this name alone. That makes 4001 the largest size it
    // reaches.
    EXPECT_EQ(BoostVocabulary::appKind(QStringLiteral("newcomer ollama")), AppKind::ai);
    EXPECT_EQ(BoostVocabulary::appKindCacheSize(), 1);
    BoostVocabulary::clearAppKindCache();
}

TEST(AppKindCache, ManyThreadsGetTheClassifiersAnswer) {
    BoostVocabulary::clearAppKindCache();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 3000; ++i) {
                // Threads 0 and 2 build mostly the same names, as do threads 1 and 3, so entries
                // are both shared and contended. Together they make 6004 different names, more
                // than the cache holds, so it is also emptied while other threads are using it.
                const QString name = QStringLiteral("%1 app %2").arg(i % 2 ? "Blender" : "Safari").arg(i + t);
                if (BoostVocabulary::appKind(name) != BoostVocabulary::classify(name)) ++wrong;
            }
        });
    // Joining comes first because the counter is final only after the last thread ends, and
    // destroying a thread that is still joinable ends the program.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Only an upper bound can be checked, as the order in which the threads run decides how many
    // entries remain.
    EXPECT_LE(BoostVocabulary::appKindCacheSize(), 4001);
    BoostVocabulary::clearAppKindCache();
}

// "Helper" in a name does not decide the answer: Chrome's helper may be held back, CoreAudio's may
// not.
TEST(IsHoldable, Table) {
    struct Case {
        const char* name;
        bool holdable;
    };
    const std::vector<Case> cases{
        {"Finder", false},
        {"coreaudiod", false},
        {"CoreAudio Helper", false},
        {"Aerial Screensaver", false},
        {"WallpaperVideoExtension", false},
        {"WindowServer", false},
        {"Google Chrome Helper", true},
        {"finder", true},  // the protected set is exact
        {"Slack", true},
    };
    for (const Case& c : cases) EXPECT_EQ(BoostVocabulary::isHoldable(QString::fromUtf8(c.name)), c.holdable) << c.name;
}

TEST(BoostTables, SizesAndLookups) {
    // The 30 macOS names and this platform's 22 desktop processes; 16 + 7 helpers.
    EXPECT_EQ(BoostVocabulary::protectedProcesses().size(), 52);
    // Adding or removing a table entry must change these totals too.
    EXPECT_EQ(BoostVocabulary::knownHelpers().size(), 23u);
    EXPECT_EQ(BoostVocabulary::helperName(QStringLiteral("mdworker_shared")), QStringLiteral("Spotlight indexing"));
    EXPECT_EQ(BoostVocabulary::helperName(QStringLiteral("Creative Cloud")), QStringLiteral("Adobe Creative Cloud"));
    // Helper names are matched with their case, unlike the keywords of the classifier.
    EXPECT_EQ(BoostVocabulary::helperName(QStringLiteral("creative cloud")), std::nullopt);
    // The app's name is what stands before " Helper"; the lower-case "helper" below is not cut
    // off.
    EXPECT_EQ(BoostVocabulary::appName(QStringLiteral("Google Chrome Helper (GPU)")), QStringLiteral("Google Chrome"));
    EXPECT_EQ(BoostVocabulary::appName(QStringLiteral("Slack helper")), QStringLiteral("Slack helper"));
}

// The desktop itself is never held back, and the indexers and updaters of a Linux
// desktop are paused under the names the user knows them by.
TEST(BoostTables, LinuxDesktopNames) {
    // These are the 22 desktop names in the total above, and the helpers below are its 7.
    for (const char* name : {"Xorg", "Xwayland", "gnome-shell", "mutter", "kwin_x11", "kwin_wayland", "plasmashell",
                             "xfwm4", "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio", "systemd",
                             "systemd-logind", "dbus-daemon", "dbus-broker", "gdm", "gdm3", "sddm", "lightdm",
                             "polkitd", "NetworkManager"}) {
        EXPECT_TRUE(BoostVocabulary::protectedProcesses().contains(QString::fromUtf8(name))) << name;
        EXPECT_FALSE(BoostVocabulary::isHoldable(QString::fromUtf8(name))) << name;
    }
    // A longer name that merely begins with the protected "gnome-shell" can still be held back.
    EXPECT_TRUE(BoostVocabulary::isHoldable(QStringLiteral("gnome-shell-calendar-server-x")));
    const std::vector<std::pair<const char*, const char*>> helpers{
        {"tracker-miner-fs-3", "File indexing"},     {"tracker-extract-3", "File indexing"},
        {"baloo_file", "File indexing"},             {"baloo_file_extractor", "File indexing"},
        {"packagekitd", "Software updates"},         {"gnome-software", "Software updates"},
        {"fwupd", "Firmware updates"},
    };
    for (const auto& [name, friendly] : helpers)
        EXPECT_EQ(BoostVocabulary::helperName(QString::fromUtf8(name)), QString::fromUtf8(friendly)) << name;
    // Without its "-3" the name is unknown: helpers are looked up by the whole name, not by a
    // prefix.
    EXPECT_EQ(BoostVocabulary::helperName(QStringLiteral("tracker-miner-fs")), std::nullopt);
}

TEST(WorkloadChoice, ParseIsExactAndRoundTrips) {
    for (WorkloadChoice c : workload_choice::allCases)
        EXPECT_EQ(workload_choice::fromRawValue(workload_choice::rawValue(c)), c);
    EXPECT_EQ(workload_choice::rawValue(WorkloadChoice::both), QStringLiteral("CPU + GPU"));
    EXPECT_EQ(workload_choice::rawValue(WorkloadChoice::automatic), QStringLiteral("Auto"));
    // Each text misses a valid one by case, spacing or being empty, and parsing repairs none of
    // them.
    for (const char* text : {"cpu", "auto", "CPU+GPU", " CPU", "Gpu", ""})
        EXPECT_EQ(workload_choice::fromRawValue(QString::fromUtf8(text)), std::nullopt) << text;
    // Only the automatic choice takes the workload passed in; an explicit choice overrides it.
    EXPECT_EQ(workload_choice::effectiveWorkload(WorkloadChoice::automatic, AIWorkload::gpu), AIWorkload::gpu);
    EXPECT_EQ(workload_choice::effectiveWorkload(WorkloadChoice::cpu, AIWorkload::gpu), AIWorkload::cpu);
}

// The files are written with jan first, but the result starts with .ollama, so neither creation
// order nor the alphabet sets the order. What comes back is the table's folder, such as
// .cache/huggingface, not the hub folder inside it.
TEST(ModelFolders, ExistingFoldersInTableOrder) {
    test::TempDir home;
    home.write(QStringLiteral("jan/models/a.gguf"), "x");
    home.write(QStringLiteral(".ollama/models/blobs/b"), "x");
    home.write(QStringLiteral(".cache/huggingface/hub/c"), "x");
    EXPECT_EQ(BoostVocabulary::modelFolders(home.path()),
              (QStringList{home.file(".ollama/models"), home.file(".cache/huggingface"), home.file("jan/models")}));
}

TEST(GPUSwitch, NeedsTheSettingsTheBatteryAndAMixedGPUList) {
    const auto gpu = [](bool ownMemory) {
        GPUInfo g;
        // The ull suffix matters: 4 << 30 would overflow an int.
        if (ownMemory) g.totalBytes = 4ull << 30;
        return g;
    };
    struct Case {
        QString settings;
        QString battery;
        std::vector<bool> ownMemory;
        bool expected;
        // Whether the GPU list was requested at all; it is not when the settings or the battery
        // text already rule a switch out.
        bool listAsked;
    };
    const QString withSwitch = QStringLiteral("Currently in use:\n gpuswitch            2\n");
    const QString battery = QStringLiteral("Now drawing from 'AC Power'\n -InternalBattery-0 (id=1)\t100%");
    // A mixed list has at least one GPU with its own memory and one without, in any position. Two
    // of the same sort, a single GPU or an empty list do not count.
    const std::vector<Case> cases{
        {withSwitch, battery, {true, false}, true, true},
        {withSwitch, battery, {false, true, false}, true, true},
        {withSwitch, battery, {true, true}, false, true},
        {withSwitch, battery, {false}, false, true},
        {withSwitch, battery, {}, false, true},
        {withSwitch, QStringLiteral("Now drawing from 'AC Power'\n"), {true, false}, false, false},
        {QStringLiteral(" hibernatemode 3\n"), battery, {true, false}, false, false},
    };
    for (const Case& c : cases) {
        FakeCommandRunner runner;
        // Results are handed out in order, so detection has to read the settings before the
        // battery.
        runner.processResults = {{0, c.settings}, {0, c.battery}};
        bool asked = false;
        const bool found = BoostVocabulary::detectGPUSwitch(macos::MacCommandTable(runner), [&] {
            asked = true;
            std::vector<GPUInfo> list;
            for (bool own : c.ownMemory) list.push_back(gpu(own));
            return list;
        });
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(asked, c.listAsked);
    }
}
