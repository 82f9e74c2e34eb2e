#include "UpdateBannerFixture.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "support/AppModelFixture.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "support/WaitUntil.h"
#include "ui/AppStorage.h"
#include "ui/PanelKit.h"

#include <QImage>
#include <QQmlContext>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A quiet machine: 8 cores, 16 GB with 6 in use, a disk a quarter free, no busy app;
// the shared defaults point at the fixture's.
struct MainFixture {
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    NetworkMonitor net{f.defaults, f.clock};

    MainFixture() {
        Defaults::setShared(&f.defaults);
        SystemSnapshot s = model->system();
        s.cpuPercent = 23;
        s.memoryUsedBytes = 6ull << 30;
        s.memoryTotalBytes = 16ull << 30;
        s.diskFreeBytes = 125'000'000'000;
        s.diskTotalBytes = 500'000'000'000;
        s.thermal.cpuTemp = 48;
        model->setSystem(s);
        net.setTotalDownPerSec(2048);
    }
    ~MainFixture() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }
    void expose(test::ViewHarness& h) {
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), model.get());
        h.engine().rootContext()->setContextProperty(QStringLiteral("networkMonitor"), &net);
    }
    QVariantMap props() const { return {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}}; }
};

bool shown(const test::ViewHarness& h, const char* text) { return h.findText(QString::fromUtf8(text)) != nullptr; }

void loadClean(test::ViewHarness& h, const QString& file, const QVariantMap& properties = {}, QSize size = {}) {
    ASSERT_NE(h.load(file, properties, size), nullptr) << file.toStdString() << joined(h.warnings());
    test::settleFrame(h);
    EXPECT_TRUE(h.warnings().isEmpty()) << file.toStdString() << joined(h.warnings());
}

// Runs `body` for Simple and Geek mode, light and dark, each with a fresh hub.
template <class Body>
void inEveryLook(Body body) {
    for (const test::Look look : test::kLooks) {
        MainFixture v;
        AppStorage::shared().setGeekMode(look.geek);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        v.expose(h);
        body(v, h, look);
    }
    test::ViewHarness::setDark(false);
}

} // namespace

TEST(MainViews, MenuPanelInEveryLook) {
    inEveryLook([](MainFixture&, test::ViewHarness& h, test::Look look) {
        loadClean(h, QStringLiteral("MenuPanel.qml"));
        if (HasFatalFailure()) return;
        for (const char* text : {"Tavimo", "Boost", "VRAM", "Disk", "Network", "Geek", "Full screen", "CPU", "GPU",
                                 "Memory", "Temp", "8 cores", "6/16 GB", "48°", "No busy app yet", "Autopilot",
                                 "Turn on Boost"})
            EXPECT_TRUE(shown(h, text)) << text;
        EXPECT_EQ(shown(h, "Settings"), look.geek);
        EXPECT_EQ(shown(h, "Tips"), look.geek);
        EXPECT_FALSE(shown(h, "Simple: just the essentials – Autopilot does the rest.")) << "the inline switch has no line";
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("MenuPanel") + look.suffix())).isNull());
    });
}

TEST(MainViews, MainWindowInEveryLook) {
    inEveryLook([](MainFixture&, test::ViewHarness& h, test::Look look) {
        loadClean(h, QStringLiteral("MainWindow.qml"));
        if (HasFatalFailure()) return;
        for (const char* text : {"Tavimo+", "AUTOPILOT", "Autopilot watching", "GRAPHICS", "6 of 16 GB memory used",
                                 "STORAGE", "125 GB free", "INTERNET", "↓ 2 KB/s · ↑ 0 KB/s", "CPU", "Turn on Boost"})
            EXPECT_TRUE(shown(h, text)) << text;
        EXPECT_TRUE(shown(h, look.geek ? "Geek: every detail and setting." : "Simple: just the essentials – Autopilot does the rest."));
        EXPECT_EQ(shown(h, "Settings"), look.geek);
        QQuickItem* detail = h.findObject(QStringLiteral("detailColumn"));
        ASSERT_NE(detail, nullptr);
        EXPECT_LE(detail->width(), 860);
        EXPECT_EQ(detail->y(), 24) << "the column starts at the top";
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("MainWindow") + look.suffix())).isNull());
    });
}

// The scrolling part is at most 360 high in the panel and takes the window's height in the main window.
TEST(MainViews, BoostTabScrollsWithinThePanelAndGrowsInTheWindow) {
    MainFixture v;
    AppStorage::shared().setGeekMode(true);
    {
        test::ViewHarness h;
        v.expose(h);
        loadClean(h, QStringLiteral("MenuPanel.qml"));
        QQuickItem* scroll = h.findObject(QStringLiteral("boostScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(scroll->height(), 360);
        EXPECT_GE(scroll->height(), 140);
    }
    {
        test::ViewHarness h;
        v.expose(h);
        loadClean(h, QStringLiteral("MainWindow.qml"));
        QQuickItem* scroll = h.findObject(QStringLiteral("boostScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_GT(scroll->height(), 360);
    }
}

// The Disk tab in both hosts, light and dark: the panel gives its sections the fitted
// scroll height, the main window lets them fill the window. Simple mode only: in Geek
// mode the hosts' tab shows the shared drive-speed card, which measures the real disk.
TEST(MainViews, DiskTabInThePanelAndTheWindow) {
    // The shared cleaner looks at an empty home folder, not the machine's.
    test::TempDir home;
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    for (const test::Look look : test::kLooks) {
        if (look.geek) continue;
        for (const QString& host : {QStringLiteral("MenuPanel"), QStringLiteral("MainWindow")}) {
            SCOPED_TRACE((host + look.suffix()).toStdString());
            MainFixture v;
            AppStorage::shared().setGeekMode(look.geek);
            v.model->setTabIndex(2);
            test::ViewHarness::setDark(look.dark);
            test::ViewHarness h;
            v.expose(h);
            loadClean(h, host + QStringLiteral(".qml"));
            if (HasFatalFailure()) break;
            QQuickItem* summary = h.findObject(QStringLiteral("diskSummary"));
            QQuickItem* scroll = h.findObject(QStringLiteral("diskScroll"));
            ASSERT_TRUE(summary && scroll);
            QObject* presenter = summary->parentItem()->property("presenter").value<QObject*>();
            ASSERT_NE(presenter, nullptr);
            EXPECT_TRUE(test::waitUntil([&] {
                return !presenter->property("scanning").toBool() && !presenter->property("measuring").toBool();
            }));
            test::settleFrame(h);
            EXPECT_TRUE(shown(h, "Startup disk"));
            EXPECT_TRUE(shown(h, "Clean up"));
            EXPECT_FALSE(shown(h, "Big files & duplicates"));
            if (host == QStringLiteral("MenuPanel")) {
                EXPECT_EQ(scroll->height(), PanelKit::fittedPanelHeight(460, 420));
            } else {
                EXPECT_GT(scroll->height(), PanelKit::fittedPanelHeight(460, 420));
            }
            EXPECT_FALSE(QImage(h.screenshot(host + QStringLiteral("-disk") + look.suffix())).isNull());
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
    }
    test::ViewHarness::setDark(false);
    qputenv("HOME", realHome);
}

namespace {

// The shown texts inside `item`: a label and whatever else it holds.
void shownTexts(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) out << item;
    for (QQuickItem* child : item->childItems()) shownTexts(child, out);
}

} // namespace

// Each coloured label reads at 3:1 or more on the pixels drawn under it, in both hosts and
// both schemes: the stage tabs' titles on their cards (in the main window on its sidebar's
// shade) and the white labels of the orange buttons on the orange, which in the dark
// scheme is light.
TEST(MainViews, ColouredLabelsReadOnWhatTheyAreDrawnOn) {
    // The shared cleaner looks at an empty home folder; the machine's and the light
    // palette come back however the test ends.
    struct Restore {
        test::TempDir home;
        QByteArray realHome = qgetenv("HOME");
        Restore() { qputenv("HOME", home.path().toUtf8()); }
        ~Restore() {
            qputenv("HOME", realHome);
            test::ViewHarness::setDark(false);
        }
    } restore;
    struct Tab {
        int index;
        const char* button;
    };
    for (const bool dark : {false, true})
        for (const QString& host : {QStringLiteral("MenuPanel"), QStringLiteral("MainWindow")})
            for (const Tab tab : {Tab{0, "boostButton"}, Tab{2, "diskMapScanButton"}}) {
                SCOPED_TRACE((host + (dark ? QStringLiteral(" dark ") : QStringLiteral(" light ")) + QLatin1String(tab.button)).toStdString());
                MainFixture v;
                v.model->setLastUserAppPID(4242);
                v.model->setTabIndex(tab.index);
                test::ViewHarness::setDark(dark);
                test::ViewHarness h;
                v.expose(h);
                loadClean(h, host + QStringLiteral(".qml"));
                if (HasFatalFailure()) break;
                const QImage shot(h.screenshot(host + QStringLiteral("-labels-") + QLatin1String(tab.button) +
                                               (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))));
                ASSERT_FALSE(shot.isNull());
                const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
                const QList<QQuickItem*> titles = test::visibleNamed(h.root(), QStringLiteral("stageTitle"));
                EXPECT_EQ(titles.size(), 5) << "four tabs and the Geek card";
                for (QQuickItem* title : titles)
                    EXPECT_GE(test::drawnContrast(shot, box(title)), 3) << title->property("text").toString().toStdString();
                QQuickItem* button = test::itemNamed(h.root(), QLatin1String(tab.button));
                ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
                QList<QQuickItem*> labels;
                shownTexts(button, labels);
                ASSERT_FALSE(labels.isEmpty());
                for (QQuickItem* label : labels)
                    EXPECT_GE(test::drawnContrast(shot, box(label)), 3) << label->property("text").toString().toStdString();
            }
}

TEST(MainViews, HeatAndMemoryWarnings) {
    struct Case {
        const char* what;
        ThermalState state;
        std::optional<MemoryWarning> warning;
        bool heat, card, button;
    };
    const MemoryWarning plain{QStringLiteral("Memory is full"), QStringLiteral("Quit an app you don't need."), std::nullopt};
    MemoryWarning withAction = plain;
    withAction.action = MemoryWarning::Action::raiseGPUMemory;
    const Case cases[] = {
        {"cool", ThermalState::nominal, std::nullopt, false, false, false},
        {"warm is no warning", ThermalState::fair, plain, false, true, false},
        {"serious, a warning with its action", ThermalState::serious, withAction, true, true, true},
        {"critical", ThermalState::critical, std::nullopt, true, false, false},
    };
    for (const Case& c : cases) {
        MainFixture v;
        SystemSnapshot s = v.model->system();
        s.thermal.state = c.state;
        v.model->setSystem(s);
        v.model->setMemoryWarning(c.warning);
        test::ViewHarness h;
        loadClean(h, QStringLiteral("AIPanel.qml"), v.props(), QSize(372, 300));
        EXPECT_EQ(shown(h, "Mac is hot and slowing down – let it cool."), c.heat) << c.what;
        EXPECT_EQ(shown(h, "Memory is full"), c.card) << c.what;
        EXPECT_EQ(shown(h, "More GPU memory"), c.button) << c.what;
        if (c.button) h.screenshot(QStringLiteral("AIPanel-warnings-light"));
    }
}

// Choosing a mode stores it at once; a missing key means Simple. The sidebar's form
// explains the mode, the panel's does not.
TEST(MainViews, ModePickerWritesGeekModeAtOnce) {
    MainFixture v;
    EXPECT_FALSE(v.f.defaults.contains(QStringLiteral("geekMode")));
    EXPECT_FALSE(AppStorage::shared().geekMode());
    for (const bool inlineForm : {true, false}) {
        test::ViewHarness h;
        loadClean(h, QStringLiteral("ModePicker.qml"), {{QStringLiteral("inline"), inlineForm}}, QSize(240, 10));
        EXPECT_EQ(shown(h, "Simple: just the essentials – Autopilot does the rest."), !inlineForm);
        QMetaObject::invokeMethod(h.findObject(QStringLiteral("geekButton")), "clicked");
        EXPECT_TRUE(v.f.defaults.boolValue(QStringLiteral("geekMode"), false));
        h.settle();
        EXPECT_EQ(shown(h, "Geek: every detail and setting."), !inlineForm);
        h.screenshot(QStringLiteral("ModePicker-") + (inlineForm ? QStringLiteral("inline") : QStringLiteral("full")) +
                     QStringLiteral("-geek-light"));
        QMetaObject::invokeMethod(h.findObject(QStringLiteral("simpleButton")), "clicked");
        EXPECT_FALSE(v.f.defaults.boolValue(QStringLiteral("geekMode"), true));
    }
}

// A tab click selects it in the hub; a tab this build has no panel for shows its status line.
TEST(MainViews, StageTabsSwitchTheShownPanel) {
    MainFixture v;
    test::ViewHarness h;
    v.expose(h);
    // The Disk tab's shared cleaner looks at an empty home folder, not the machine's.
    test::TempDir home;
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    loadClean(h, QStringLiteral("MenuPanel.qml"));
    for (int tab = 1; tab < 4; ++tab) {
        QQuickItem* card = h.findText(QStringList{"", "VRAM", "Disk", "Network"}[tab]);
        ASSERT_NE(card, nullptr) << tab;
        // The title's card is its parent's parent's button.
        QQuickItem* button = card;
        while (button && !button->inherits("QQuickAbstractButton")) button = button->parentItem();
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
        test::settleFrame(h);
        EXPECT_EQ(v.model->tabIndex(), tab);
        EXPECT_EQ(h.findObject(QStringLiteral("boostScroll")), nullptr) << "the Boost tab is gone";
        if (tab == 2) {
            EXPECT_NE(h.findObject(QStringLiteral("diskSummary")), nullptr) << "the Disk tab's own panel";
            EXPECT_EQ(h.findObject(QStringLiteral("placeholderStatus")), nullptr);
            continue;
        }
        // A tab whose view this build holds shows it; the others their status line.
        if (!PanelKit::viewSource(QStringList{"", "VRAMPanel", "DiskPanel", "NetworkPanel"}[tab]).isEmpty()) continue;
        const char* status = tab == 1 ? "6 of 16 GB memory used" : tab == 2 ? "125 GB free" : "↓ 2 KB/s · ↑ 0 KB/s";
        QQuickItem* line = h.findObject(QStringLiteral("placeholderStatus"));
        ASSERT_NE(line, nullptr) << tab;
        EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(status)) << tab;
    }
    h.screenshot(QStringLiteral("MenuPanel-network-light"));
    qputenv("HOME", realHome);
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

// The tabs' status lines follow the network monitor and the hub in the tabs that are
// there: a new rate changes the text, the tab is not made anew (it was, every second).
TEST(MainViews, StageTabStatusLinesChangeInPlace) {
    MainFixture v;
    test::ViewHarness h;
    loadClean(h, QStringLiteral("StageTabs.qml"),
              {{QStringLiteral("model"), QVariant::fromValue<QObject*>(v.model.get())},
               {QStringLiteral("net"), QVariant::fromValue<QObject*>(&v.net)},
               {QStringLiteral("compact"), false}},
              QSize(340, 10));
    if (HasFatalFailure()) return;
    const QPointer<QQuickItem> network = h.findText(QString::fromUtf8("↓ 2 KB/s · ↑ 0 KB/s"));
    const QPointer<QQuickItem> disk = h.findText(QStringLiteral("125 GB free"));
    ASSERT_TRUE(network && disk);
    v.net.setTotalUpPerSec(3072);
    SystemSnapshot s = v.model->system();
    s.diskFreeBytes = 20'000'000'000;
    v.model->setSystem(s);
    h.settle();
    ASSERT_TRUE(network && disk) << "the tabs were made anew";
    EXPECT_EQ(network->property("text").toString(), QString::fromUtf8("↓ 2 KB/s · ↑ 3 KB/s"));
    EXPECT_EQ(disk->property("text").toString(), QStringLiteral("20 GB free"));
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

TEST(MainViews, MessageLineAndFooter) {
    MainFixture v;
    v.model->setMessage(QStringLiteral("Couldn't change graphics: the tool is missing – and this sentence is long enough to wrap."));
    test::ViewHarness h;
    v.expose(h);
    loadClean(h, QStringLiteral("MenuPanel.qml"));
    QQuickItem* line = h.findObject(QStringLiteral("messageLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_NE(h.findObject(QStringLiteral("quitButton")), nullptr);
    QQuickItem* match = h.findObject(QStringLiteral("matchDesktopButton"));
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(AppStorage::shared().matchDesktopBackground()) << "missing means on";
    QMetaObject::invokeMethod(match, "clicked");
    EXPECT_FALSE(v.f.defaults.boolValue(QStringLiteral("matchDesktopBackground"), true));
    QMetaObject::invokeMethod(match, "clicked");
    EXPECT_TRUE(v.f.defaults.boolValue(QStringLiteral("matchDesktopBackground"), false));
    h.screenshot(QStringLiteral("MenuPanel-message-light"));
}

// A card laid out first at the panel's width and then widened (the main window) gives
// each row the height of its text at the new width: no row runs into the next.
TEST(MainViews, RowsDoNotOverlapInTheWideWindow) {
    MainFixture v;
    test::ViewHarness h;
    v.expose(h);
    loadClean(h, QStringLiteral("MainWindow.qml"));
    QQuickItem* section = h.findObject(QStringLiteral("restartSection"));
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(section->isVisible());
    qreal bottom = 0;
    for (QQuickItem* row : section->childItems()) {
        if (!row->isVisible() || row->height() <= 0) continue;
        EXPECT_GE(row->y(), bottom) << row->metaObject()->className();
        EXPECT_EQ(row->height(), row->implicitHeight()) << row->metaObject()->className();
        bottom = row->y() + row->height();
    }
    EXPECT_LE(bottom, section->height());
}

// Geek mode places the shared-memory card (a GPU that shares the main memory) and the
// Ollama card (the server answers) in their slots; Simple mode leaves both out.
TEST(MainViews, GeekSlotsHoldTheModelCards) {
    for (const bool geek : {false, true}) {
        MainFixture v;
        AppStorage::shared().setGeekMode(geek);
        HardwareInfo info = v.model->hardware();
        info.isAppleSilicon = true;
        v.model->setHardware(info);
        v.f.ollama->pollLoaded();
        ASSERT_TRUE(test::waitUntil([&] { return v.f.ollama->isRunning(); }));
        test::ViewHarness h;
        v.expose(h);
        h.engine().rootContext()->setContextProperty(QStringLiteral("ollamaClient"), v.f.ollama.get());
        loadClean(h, QStringLiteral("AIPanel.qml"), v.props(), QSize(372, 600));
        for (const char* slot : {"sharedMemorySlot", "ollamaSlot"}) {
            QQuickItem* loader = h.findObject(QString::fromLatin1(slot));
            ASSERT_NE(loader, nullptr) << slot;
            QQuickItem* card = loader->property("item").value<QQuickItem*>();
            EXPECT_EQ(card != nullptr && loader->isVisible(), geek) << slot;
            if (card) {
                EXPECT_EQ(card->property("model").value<QObject*>(), v.model.get()) << slot;
            }
        }
        if (geek) h.screenshot(QStringLiteral("AIPanel-cards-geek-light"));
    }
}

// The update banner in its slot: in the panel between the mode row and the tab, 14 apart
// from both, in the main window first in the detail column; as wide as the tab below it.
TEST(MainViews, UpdateBannerSitsAboveTheTabInThePanelAndTheWindow) {
    using State = test::BannerFixture::State;
    const std::pair<State, const char*> states[] = {
        {State::offer, "Update 2.0 available"},
        {State::installing, "Installing…"},
        {State::status, "Update 2.0 didn't check out. It will try again later."}};
    for (const auto& [state, text] : states) {
        auto banner = test::BannerFixture::in(state);
        Updater::setShared(banner->updater.get());
        for (const bool panel : {true, false}) {
            inEveryLook([&](MainFixture&, test::ViewHarness& h, test::Look look) {
                loadClean(h, panel ? QStringLiteral("MenuPanel.qml") : QStringLiteral("MainWindow.qml"));
                if (HasFatalFailure()) return;
                const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(item->boundingRect()); };
                QQuickItem* slot = h.findObject(QStringLiteral("updateBannerSlot"));
                ASSERT_NE(slot, nullptr);
                ASSERT_TRUE(slot->isVisible());
                EXPECT_TRUE(shown(h, text)) << text;
                const QRectF at = sceneRect(slot);
                EXPECT_GT(at.height(), 0);
                if (panel) {
                    QQuickItem* tab = h.findObject(QStringLiteral("tabContent"));
                    ASSERT_NE(tab, nullptr);
                    EXPECT_EQ(sceneRect(tab).top() - at.bottom(), 14) << "the stack's spacing below the banner";
                    EXPECT_EQ(at.width(), sceneRect(tab).width());
                    QQuickItem* full = h.findText(QStringLiteral("Full screen"));
                    ASSERT_NE(full, nullptr);
                    EXPECT_LT(sceneRect(full).bottom(), at.top()) << "below the mode row";
                } else {
                    QQuickItem* column = h.findObject(QStringLiteral("detailColumn"));
                    ASSERT_NE(column, nullptr);
                    EXPECT_EQ(at.top(), sceneRect(column).top()) << "first in the detail column";
                    EXPECT_EQ(at.width(), sceneRect(column).width());
                }
                EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("%1-banner-%2%3")
                                                     .arg(panel ? "MenuPanel" : "MainWindow",
                                                          QLatin1String(state == State::offer        ? "offer"
                                                                        : state == State::installing ? "installing"
                                                                                                     : "status"),
                                                          look.suffix())))
                                 .isNull());
            });
        }
        Updater::setShared(nullptr);
    }
}
