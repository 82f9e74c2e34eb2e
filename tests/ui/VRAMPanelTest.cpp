/*
 * Checks the wording, figures and choices of the VRAM tab without drawing anything. The earlier
 * tests call plain functions with tables of inputs and expected results. The later ones build a
 * QuitFixture, in which running apps and GPU clients pass through an AppModel to a
 * VRAMPanelPresenter; they change the fixture or the model and read the rows back from the
 * presenter. A confirmed quit is followed as far as the fixture's list of quit requests.
 */
#include "platform/macos/MacDesktopTerms.h"
#include "support/AppModelFixture.h"
#include "support/QtPrinters.h"
#include "ui/PanelComponents.h"
#include "ui/VRAMPanelPresenter.h"
#include "ui/VRAMPanelText.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace vt = tavimo::vram_tab;

namespace {
constexpr std::uint64_t kGiB = 1ull << 30;
}

// The unit is chosen from the bytes before rounding, so one byte under 1 GiB still reads "1024
// MB", not "1.0 GB". 2,621,440 bytes are exactly 2.5 MB and read "2 MB": a half does not go up
// here, unlike in busyText and percentText.
TEST(VRAMPanel, SizeText) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {536'870'912, "512 MB"}, {1'073'741'823, "1024 MB"}, {1'073'741'824, "1.0 GB"}, {2'621'440, "2 MB"},
        {0, "0 MB"},             {3 * kGiB, "3.0 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(vt::vramSizeText(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(VRAMPanel, MemoryRowFollowsWhatTheGPUReports) {
    using O = std::optional<std::uint64_t>;
    // Inputs that give a text and no bar. A bar needs both figures and a total above zero: with a
    // total of 0 there is no fraction to work out, so the used figure is dropped even though it is
    // known.
    struct Case {
        O used, total;
        const char* text;
    };
    const Case texts[] = {
        {std::nullopt, std::nullopt, "Shares the Mac's memory"},
        {3 * kGiB / 2, std::nullopt, "Shares the Mac's memory · 1.5 GB"},
        {std::nullopt, 8 * kGiB, "8.0 GB VRAM · usage not reported"},
        {kGiB, 0, "0 MB VRAM · usage not reported"},
    };
    for (const Case& c : texts) {
        const vt::MemoryRow row = vt::memoryRow(c.used, c.total);
        EXPECT_FALSE(row.bar) << c.text;
        EXPECT_EQ(row.text, QString::fromUtf8(c.text));
    }
    // Inputs that give a bar. Red starts above 0.85, not at it: 85 of 100 stays plain, while 3.8
    // billion bytes of 4 GiB are about 0.885 and turn red. The free part there is 494,967,296
    // bytes, or 472 MB. With more used than there is, the fraction stops at 1.0 and the free part
    // at 0, where an unsigned subtraction would wrap round to a huge number.
    struct Bar {
        std::uint64_t used, total;
        double fraction;
        bool red;
        const char *usedText, *freeText;
    };
    const Bar bars[] = {
        {3 * kGiB, 4 * kGiB, 0.75, false, "3.0 GB of 4.0 GB VRAM used", "1.0 GB free"},
        {85, 100, 0.85, false, "0 MB of 0 MB VRAM used", "0 MB free"},
        {3'800'000'000, 4 * kGiB, 3'800'000'000.0 / double(4 * kGiB), true, "3.5 GB of 4.0 GB VRAM used",
         "472 MB free"},
        {5 * kGiB, 4 * kGiB, 1.0, true, "5.0 GB of 4.0 GB VRAM used", "0 MB free"},
    };
    for (const Bar& b : bars) {
        const vt::MemoryRow row = vt::memoryRow(b.used, b.total);
        EXPECT_TRUE(row.bar) << b.usedText;
        EXPECT_DOUBLE_EQ(row.fraction, b.fraction) << b.usedText;
        EXPECT_EQ(row.red, b.red) << b.usedText;
        EXPECT_EQ(row.usedText, QString::fromUtf8(b.usedText));
        EXPECT_EQ(row.freeText, QString::fromUtf8(b.freeText));
    }
}

// 36.5 and 2.5 are exact in binary, so they are true halves; rounding to even would give 36 and 2
// instead of 37 and 3.
TEST(VRAMPanel, BusyAndShareRoundHalvesAwayFromZero) {
    EXPECT_EQ(vt::busyText(36.5), "37% busy");
    EXPECT_EQ(vt::busyText(0.4), "0% busy");
    EXPECT_EQ(vt::percentText(2.5), "3%");
    EXPECT_EQ(vt::percentText(99.49), "99%");
}

// Each segment pairs a title with a limit in MB, 0 standing for the default. The first real choice
// is three quarters of the memory; a second, 8 GB below the whole, appears in the cases where that
// is more: 36 GB gives 27 and 28, while at 32 GB both come to 24 and only one is listed.
// 16,000,000,000 bytes are cut to 15,258 whole MB before the three quarters are taken, hence 11443
// and not 11444.
TEST(VRAMPanel, MemorySegmentsFromThePhysicalMemory) {
    struct Case {
        std::uint64_t bytes;
        std::vector<vt::Segment> segments;
    };
    const Case cases[] = {
        {8 * kGiB, {{"macOS default", 0}, {"6 GB", 6144}}},
        {16 * kGiB, {{"macOS default", 0}, {"12 GB", 12288}}},
        {32 * kGiB, {{"macOS default", 0}, {"24 GB", 24576}}},
        {36 * kGiB, {{"macOS default", 0}, {"27 GB", 27648}, {"28 GB", 28672}}},
        {64 * kGiB, {{"macOS default", 0}, {"48 GB", 49152}, {"56 GB", 57344}}},
        {16'000'000'000, {{"macOS default", 0}, {"11 GB", 11443}}},
    };
    for (const Case& c : cases) EXPECT_EQ(vt::memorySegments(c.bytes), c.segments) << c.bytes;
}

// A limit need not equal a segment's value to select it. Unset, zero and negative limits select
// the default; a positive one selects the first real choice until it reaches the second's value,
// as 57343 and 57344 show on 64 GB. On 32 GB there is no second choice, so 30000 stays at index 1.
TEST(VRAMPanel, MemorySelectionByClassOfLimit) {
    using L = std::optional<std::int32_t>;
    const std::tuple<std::uint64_t, L, int> cases[] = {
        {64 * kGiB, std::nullopt, 0}, {64 * kGiB, 0, 0},      {64 * kGiB, 10240, 1}, {64 * kGiB, 57343, 1},
        {64 * kGiB, 57344, 2},        {64 * kGiB, 60000, 2},  {32 * kGiB, 30000, 1}, {32 * kGiB, -5, 0},
    };
    for (const auto& [bytes, limit, index] : cases)
        EXPECT_EQ(vt::memoryIndex(limit, bytes), index) << bytes << " " << limit.value_or(-1);
}

// The index is a place in graphicsSegments(), not the mode: Automatic comes first with mode 2, so
// mode 0 is index 2. An unknown or unread mode selects nothing (-1) but still gets the automatic
// tooltip.
TEST(VRAMPanel, GraphicsSelectionAndTooltip) {
    const std::tuple<std::optional<int>, int, const char*> cases[] = {
        {0, 2, "Always the built-in chip. Saves battery. Asks for your password."},
        {1, 1, "Always the discrete chip and its VRAM. Uses more battery. Asks for your password."},
        {2, 0, "macOS picks the chip. Asks for your password."},
        {5, -1, "macOS picks the chip. Asks for your password."},
        {std::nullopt, -1, "macOS picks the chip. Asks for your password."},
    };
    for (const auto& [mode, index, tip] : cases) {
        EXPECT_EQ(vt::graphicsIndex(mode), index) << mode.value_or(-1);
        EXPECT_EQ(vt::graphicsTip(mode), QString::fromUtf8(tip));
    }
    EXPECT_EQ(vt::graphicsSegments(),
              (std::vector<vt::Segment>{{"Automatic", 2}, {"Discrete", 1}, {"Built-in", 0}}));
}

// The graphics picker needs both a switch and a readable mode, and the memory picker needs Apple
// silicon. Neither looks at the first flag, as the last case shows; only settingsShown does, and
// it also needs at least one of the two pickers.
TEST(VRAMPanel, SettingsSectionCondition) {
    struct Case {
        vt::SettingsFacts facts;
        bool graphics, memory, shown;
    };
    const Case cases[] = {
        {{true, 2, true, false}, true, false, true},     // dual-GPU laptop
        {{true, std::nullopt, true, false}, false, false, false},  // mode unreadable
        {{true, 1, false, false}, false, false, false},  // one GPU
        {{true, std::nullopt, false, true}, false, true, true},    // Apple silicon
        {{true, 0, true, true}, true, true, true},
        {{false, 2, true, true}, true, true, false},     // Simple shows no settings
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vt::graphicsShown(c.facts), c.graphics);
        EXPECT_EQ(vt::memoryShown(c.facts), c.memory);
        EXPECT_EQ(vt::settingsShown(c.facts), c.shown);
    }
}

// The larger card is second in the list, so taking the first one would fail. The model size is 80%
// of the VRAM: 4 GB gives 3.2 and 8 GB gives 6.4. A GPU with no total has no VRAM to quote, so
// with only that one the Apple silicon tip moves to the front.
TEST(VRAMPanel, TipsStartFromTheLargestVRAM) {
    const GPUInfo small{1, "A", std::nullopt, 3 * kGiB / 2, std::nullopt};
    const GPUInfo big{2, "B", std::nullopt, 4 * kGiB, std::nullopt};
    const GPUInfo shared{3, "C", kGiB, std::nullopt, std::nullopt};
    QStringList tips = vt::tips({small, big, shared}, false, macos::desktopTerms());
    ASSERT_EQ(tips.size(), 5);
    EXPECT_EQ(tips.first(), "4 GB of VRAM fits models under about 3.2 GB.");
    EXPECT_EQ(vt::tips({GPUInfo{1, "A", std::nullopt, 8 * kGiB, std::nullopt}}, false, macos::desktopTerms()).first(),
              "8 GB of VRAM fits models under about 6.4 GB.");
    tips = vt::tips({shared}, true, macos::desktopTerms());
    ASSERT_EQ(tips.size(), 5);
    EXPECT_EQ(tips.first(), "On Apple Silicon, freeing RAM frees room for the GPU.");
    EXPECT_EQ(tips.last(), "Reduce transparency (Accessibility › Display) saves GPU.");
}

// The results fit taking 300 off the screen's height, with 470 as the cap and 140 as the floor:
// 600 leaves 300, 1000 leaves 700 and is cut to 470, 400 leaves 100 and is raised to 140.
TEST(VRAMPanel, PanelHeightFollowsTheScreen) {
    EXPECT_EQ(fittedPanelHeight(470, 300, 600.0), 300);
    EXPECT_EQ(fittedPanelHeight(470, 300, 1000.0), 470);
    EXPECT_EQ(fittedPanelHeight(470, 300, 400.0), 140);
}

namespace {

// A hub with three regular apps on the GPU (and this app, Finder and a helper, which
// the list leaves out).
struct QuitFixture {
    // The order of these members matters: the model is made from the fixture and the presenter
    // points at the model, so they have to be destroyed in reverse, presenter first.
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    VRAMPanelPresenter p;

    QuitFixture() {
        f.apps.running[11] = RunningApp{11, true, QStringLiteral("org.blender"), QStringLiteral("Blender")};
        f.apps.running[12] = RunningApp{12, true, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")};
        f.apps.running[13] = RunningApp{13, true, QStringLiteral("com.apple.finder"), QStringLiteral("Finder")};
        f.apps.running[14] = RunningApp{14, false, std::nullopt, QStringLiteral("helper")};
        model->setGpuClients({{11, "blender", 36.5}, {12, "firefox", std::nullopt}, {13, "Finder", 1.0},
                              {14, "helper", 3.0}, {model->ownPID(), "tavimo", 1.0}});
        p.setModel(model.get());
    }
    // Asks the presenter for its rows on each call, so a check after a change sees the new state.
    // The index must be below appCount().
    QVariantMap row(int i) const { return p.apps().at(i).toMap(); }
};

} // namespace

TEST(VRAMPanel, AppRowsFromTheHub) {
    QuitFixture q;
    ASSERT_EQ(q.p.appCount(), 2);
    EXPECT_EQ(q.row(0)["name"], "Blender");
    EXPECT_EQ(q.row(0)["percent"], "37%");
    EXPECT_EQ(q.row(0)["tip"], "Quit Blender to free its VRAM.");
    EXPECT_EQ(q.row(1)["percent"], "") << "no share known: no figure";
    EXPECT_FALSE(q.row(0)["boosted"].toBool());
    q.model->setAiTargetPID(11);
    EXPECT_TRUE(q.row(0)["boosted"].toBool()) << "follows the target, whatever the boost state";
    EXPECT_FALSE(q.row(1)["boosted"].toBool());
}

// Only one confirmation is open at a time, and it belongs to a process, not to a row, so it
// outlives the row leaving the list.
TEST(VRAMPanel, QuitAsksForASecondPressInTheRow) {
    QuitFixture q;
    q.p.askQuit(11);
    q.p.askQuit(12);
    EXPECT_EQ(q.p.pendingQuit(), 12) << "the confirmation moves to the second row";
    EXPECT_FALSE(q.row(0)["pending"].toBool());
    EXPECT_TRUE(q.row(1)["pending"].toBool());
    q.p.cancelQuit();
    EXPECT_EQ(q.p.pendingQuit(), std::nullopt);
    EXPECT_TRUE(q.f.apps.quitRequests.empty()) << "xmark quits nothing";

    q.p.askQuit(11);
    q.f.apps.running.erase(11);
    q.model->setGpuClients({{12, "firefox", std::nullopt}});
    EXPECT_EQ(q.p.pendingQuit(), 11) << "an app that leaves the list leaves the confirmation";
    // The app runs again but is still not among the GPU clients, so the confirmation below is for
    // an app without a row.
    q.f.apps.running[11] = RunningApp{11, true, QStringLiteral("org.blender"), QStringLiteral("Blender")};

    std::optional<std::size_t> requestsWhenCleared;
    // Notes how many quit requests exist at the first change signal with no confirmation open. Had
    // the app been asked first, the count would be 1 instead of 0.
    QObject::connect(&q.p, &VRAMPanelPresenter::changed, [&] {
        if (!q.p.pendingQuit() && !requestsWhenCleared) requestsWhenCleared = q.f.apps.quitRequests.size();
    });
    q.p.confirmQuit(11);
    EXPECT_EQ(requestsWhenCleared, 0u) << "the confirmation clears before the app is asked";
    EXPECT_EQ(q.p.pendingQuit(), std::nullopt);
    EXPECT_EQ(q.f.apps.quitRequests, std::vector<std::int32_t>{11});
}

TEST(VRAMPanel, RefusedQuitSaysSoAndSimpleShowsNoSettings) {
    QuitFixture q;
    q.f.apps.refusesQuit.insert(12);
    // No askQuit comes first: confirmQuit passes the request on whether or not a confirmation is
    // open.
    q.p.confirmQuit(12);
    EXPECT_EQ(q.model->messageText(), "Firefox didn't quit. It may be waiting for you to save something.");
    HardwareInfo info = q.model->hardware();
    info.isAppleSilicon = true;
    q.model->setHardware(info);
    q.p.setHasGPUSwitch(true);
    EXPECT_FALSE(q.p.settingsShown());
    EXPECT_FALSE(q.p.tipsShown());
    q.p.setGeek(true);
    EXPECT_TRUE(q.p.settingsShown());
    EXPECT_TRUE(q.p.tipsShown());
    EXPECT_EQ(q.p.memoryTitles(), QStringList({"macOS default", "12 GB"}));
}
