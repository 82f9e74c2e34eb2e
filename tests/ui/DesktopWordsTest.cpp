#include "app/Bottleneck.h"
#include "platform/DesktopTerms.h"
#include "platform/FullDiskAccess.h"
#include "platform/macos/MacDesktopTerms.h"
#include "sampling/HardwareInfo.h"
#include "ui/BoostSettingsRows.h"
#include "ui/BoostTips.h"
#include "ui/DesktopWords.h"
#include "ui/VRAMPanelText.h"
#include "ui/disk/DiskMapText.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// What macOS has and this system does not: a sentence shown here that names one sends
// the user looking for something that is not there. ("this Mac" names the machine and stays.)
const QStringList kMacOnly{"Finder", "Full Disk Access", "Quick Look", "Metal", "Accessibility", "System Settings",
                           "System Preferences", "Spotlight", "Time Machine", "Activity Monitor", "iCloud", "Siri", "Dock"};

QStringList macWordsIn(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts)
        for (const QString& word : kMacOnly)
            if (text.contains(word)) found << word + QStringLiteral(" in: ") + text;
    return found;
}

constexpr std::uint64_t kGiB = 1ull << 30;

} // namespace

// Every sentence these views and steps can show on this system, as the running app
// makes them.
TEST(DesktopWords, TheSentencesShownHereNameOnlyWhatThisSystemHas) {
    const DesktopTerms& here = DesktopTerms::system();
    QStringList texts{DesktopWords::showIn(),       DesktopWords::showFilesIn(),  DesktopWords::preview(),
                      DesktopWords::libraryTip(),   DesktopWords::revealFailed(), DesktopWords::previewFailed(),
                      DesktopWords::showInDock(),   DesktopWords::showInDockHelp(),
                      unreadableFoldersText(1, hasFullDiskAccessPage()),
                      unreadableFoldersText(40, hasFullDiskAccessPage())};
    const std::vector<GPUInfo> gpus{GPUInfo{1, "A", std::nullopt, 8 * kGiB, std::nullopt}};
    for (const bool appleSilicon : {false, true}) {
        texts << vram_tab::tips(gpus, appleSilicon, here);
        HardwareInfo hw;
        hw.isAppleSilicon = appleSilicon;
        hw.ramGB = 16;
        for (const AppKind kind : {AppKind::ai, AppKind::video, AppKind::audio, AppKind::graphics, AppKind::other})
            texts << boost_steps::boostTips(true, kind, AIWorkload::gpu, hw, here);
    }
    boost_settings::State state;
    state.appleHelpers = here.appleHelpers;
    for (const boost_settings::Row& row : boost_settings::automaticRows(state)) texts << row.title << row.help;
    for (const Bottleneck b : {Bottleneck::cpu, Bottleneck::gpu, Bottleneck::memory, Bottleneck::disk, Bottleneck::heat})
        texts << bottleneck::remedy(b, here.appleHelpers);
    EXPECT_EQ(macWordsIn(texts), QStringList());

    EXPECT_EQ(unreadableFoldersText(1, hasFullDiskAccessPage()), "1 folder can't be read by your user account.");
    EXPECT_EQ(unreadableFoldersText(40, hasFullDiskAccessPage()), "40 folders can't be read by your user account.");
}

// The same words on macOS are the ones the product has there.
TEST(DesktopWords, OnMacOSTheyNameFinderAndQuickLook) {
    const DesktopTerms& mac = macos::desktopTerms();
    EXPECT_EQ(DesktopWords::showIn(mac), "Show in Finder");
    EXPECT_EQ(DesktopWords::showFilesIn(mac), "Show these files in Finder");
    EXPECT_EQ(DesktopWords::preview(mac), "Quick Look");
    EXPECT_EQ(DesktopWords::showInDock(mac), "Show in the Dock");
    EXPECT_EQ(DesktopWords::showInDockHelp(mac), "Click the Dock icon to open the panel.");
    EXPECT_EQ(DesktopWords::libraryTip(mac),
              "This is a library. Remove items inside its app (for example Photos) – deleting files from Finder can damage it.");
    const QStringList tips = vram_tab::tips({}, false, mac);
    EXPECT_TRUE(tips.contains("DaVinci Resolve: use Metal, and lower the proxy resolution if GPU memory is full."));
    EXPECT_TRUE(tips.contains("Reduce transparency (Accessibility › Display) saves GPU."));
    EXPECT_EQ(bottleneck::remedy(Bottleneck::disk, mac.appleHelpers),
              "pausing Spotlight, iCloud and Photos so the disk is free for the app");
}

// The views' own words: a text written into a view names nothing of macOS, except where
// the view shows it only on a fact this system answers no to.
TEST(DesktopWords, TheViewsWriteNoMacOSWordsOfTheirOwn) {
    // Shown only with a system-settings profile to install, with purgeable space the
    // system frees, or without access to other apps' mail and browser data.
    const QStringList gated{
        "Install it in System Settings",
        "Space macOS can free by itself when it needs room (iCloud copies, caches).",
        "Asks macOS to release it now, by thinning out Time Machine's local snapshots.",
        "Without Full Disk Access, Mail, Safari, Messages",
        "Give Full Disk Access",
        "Opens System Settings › Privacy & Security › Full Disk Access.",
    };
    const QString root = qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/src/ui");
    const QRegularExpression literal(QStringLiteral(R"re((\w+(?:\.\w+)?)\s*:\s*"((?:[^"\\]|\\.)*)")re"));
    QStringList found;
    int files = 0;
    for (QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(source); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            if (m.captured(1) == QLatin1String("objectName")) continue;
            const QString text = m.captured(2);
            const bool allowed = std::any_of(gated.begin(), gated.end(), [&](const QString& g) { return text.startsWith(g); });
            if (!allowed && !macWordsIn({text}).isEmpty()) found << it.fileName() + QStringLiteral(": ") + text;
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_EQ(found, QStringList());
}
