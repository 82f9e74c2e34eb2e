#include "NetworkScene.h"
#include "UpdateBannerFixture.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "disk/DiskSpeedTester.h"
#include "disk/ScannerRig.h"
#include "disk/SystemCleanerRig.h"
#include "models/ModelLibrary.h"
#include "support/FakeBlockDevices.h"
#include "support/HeldQueues.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/PanelComponents.h"
#include "ui/PanelKit.h"

#include <QImage>
#include <QMetaProperty>
#include <QQmlContext>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

const char* const kHosts[] = {"MenuPanel", "MainWindow"};
const char* const kTabs[] = {"boost", "vram", "disk", "network"};

// The whole app as its windows see it: a hub that has sampled its GPU, with Autopilot
// on, the network scene's apps, and the disk tools over fakes (none of them touches
// the machine's disks), all offered to the views as the app offers its own.
struct HostScene : test::NetworkScene {
    ModelLibrary library{f.dir.file(QStringLiteral("home")), f.ollama.get()};
    test::ScannerRig map;
    std::unique_ptr<DiskMapScanner> scanner = map.make();
    test::FakeVolumeSource volumes;
    test::FakeBlockDevices devices;
    test::HeldQueues speedQueues;
    std::unique_ptr<DiskSpeedTester> tester;
    test::SystemCleanerRig sysRig;
    test::HeldQueues systemQueues;
    std::unique_ptr<SystemCleaner> systemCleaner =
        std::make_unique<SystemCleaner>(sysRig.services(&f.cleaner, systemQueues.queues()));

    HostScene() {
        HardwareInfo hw = model->hardware();
        hw.cpuName = q("Intel Core i7-9750H @ 2.60GHz");
        hw.physicalCores = 6;
        hw.ramGB = 32;
        model->setHardware(hw);
        model->setGpus({GPUInfo{1, q("Radeon Pro 5500M"), 1ull << 30, 4ull << 30, 10.0}});
        model->setAutoBoostEnabled(true);
        DiskSpeedTester::Services t;
        t.volumes = &volumes;
        t.devices = &devices;
        t.clock = &f.clock;
        t.defaults = &f.defaults;
        t.queues = speedQueues.queues();
        t.queues.after = [](double, QObject*, std::function<void()>) {};
        t.cachesFolder = f.dir.file(QStringLiteral("caches"));
        tester = std::make_unique<DiskSpeedTester>(std::move(t));
    }
    // Render ran on one core of eight for five minutes, then on seven for two: the
    // smart guard lists it as stuck.
    void stuckApp() {
        std::vector<ProcessSample> busy{{7, q("Render"), 100.0 / 8, 1}};
        f.processes.add(7, "/x/Render");
        const SmartGuard::LogFn quiet = [](const QString&, const QString&) {};
        for (int i = 0; i < 60; ++i) {
            f.clock.advance(5);
            f.guard.checkRunaways(busy, 8, {}, f.clock.now(), quiet);
        }
        busy[0].cpuPercentOfMac = 700.0 / 8;
        for (int t = 0; t <= 125; t += 5) {
            f.clock.advance(5);
            f.guard.checkRunaways(busy, 8, {}, f.clock.now(), quiet);
        }
    }
    void expose(test::ViewHarness& h) {
        QQmlContext* c = h.engine().rootContext();
        c->setContextProperty(QStringLiteral("appModel"), model.get());
        c->setContextProperty(QStringLiteral("networkMonitor"), net.get());
        c->setContextProperty(QStringLiteral("ollamaClient"), f.ollama.get());
        c->setContextProperty(QStringLiteral("modelLibrary"), &library);
        c->setContextProperty(QStringLiteral("diskCleaner"), &f.cleaner);
        c->setContextProperty(QStringLiteral("diskMapScanner"), scanner.get());
        c->setContextProperty(QStringLiteral("diskSpeedTester"), tester.get());
        c->setContextProperty(QStringLiteral("diskSystemCleaner"), systemCleaner.get());
    }
};

// Every object in the window that declares a hub (`model`) or a monitor (`net`) as an
// object holds the app's: cards placed by name, their presenters, the tabs themselves.
// The slots that place views by name pass on only what they are given. Returns a line
// for each that does not.
QStringList withoutTheirHub(QQuickItem* root, QObject* hub, QObject* net) {
    QStringList wrong;
    QSet<QObject*> seen;
    const auto check = [&](QObject* o) {
        if (seen.contains(o) || o->inherits("QQuickLoader")) return;
        seen.insert(o);
        for (const auto& [name, want] : {std::pair{"model", hub}, std::pair{"net", net}}) {
            const int index = o->metaObject()->indexOfProperty(name);
            if (index < 0 || o->metaObject()->property(index).metaType() != QMetaType::fromType<QObject*>()) continue;
            if (o->property(name).value<QObject*>() != want)
                wrong << QStringLiteral("%1 (%2) has no %3").arg(o->metaObject()->className(), o->objectName(), QLatin1String(name));
        }
    };
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        check(item);
        for (QObject* child : item->children()) check(child);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return wrong;
}

// The room beside the icon the panel is told of, until the test ends.
struct PanelRoom {
    explicit PanelRoom(int height) { PanelKit::setVisibleFrameHeight(height); }
    ~PanelRoom() { PanelKit::setVisibleFrameHeight(std::nullopt); }
};

// Each tab's scrolling part, and the ideal height and margin it fits to the room with.
const struct {
    const char* name;
    double ideal, margin;
} kScrolls[] = {{"boostScroll", 360, 520}, {"vramScroll", 470, 300}, {"diskScroll", 460, 420}, {"networkScroll", 400, 420}};

// Where `name` lies in the window, in its coordinates.
QRectF placeOf(const test::ViewHarness& h, const char* name) {
    QQuickItem* item = test::itemNamed(h.root(), q(name));
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// The parts named lie whole inside the panel's window.
void expectWhole(const test::ViewHarness& h, std::initializer_list<const char*> parts) {
    const QRectF window(0, 0, h.root()->window()->width(), h.root()->window()->height());
    for (const char* part : parts) {
        const QRectF at = placeOf(h, part);
        EXPECT_TRUE(!at.isEmpty() && window.contains(at))
            << part << " at y " << at.top() << " to " << at.bottom() << " in a window " << window.height() << " high";
    }
}

bool shown(const test::ViewHarness& h, const char* text) { return h.findTextInWindow(q(text)) != nullptr; }

// What a card without the hub shows instead of the hub's data: it must be gone.
void expectTheHubsData(const test::ViewHarness& h, const HostScene& s, int tab, bool geek) {
    EXPECT_TRUE(withoutTheirHub(h.root(), s.model.get(), s.net.get()).isEmpty())
        << joined(withoutTheirHub(h.root(), s.model.get(), s.net.get()));
    EXPECT_FALSE(shown(h, "Reading graphics memory…"));
    if (tab == 1) {
        EXPECT_TRUE(shown(h, "Radeon Pro 5500M"));
        EXPECT_EQ(shown(h, "Tuned by Autopilot"), geek) << "Autopilot is on in the hub";
        EXPECT_FALSE(shown(h, "Autopilot off – nothing is tuned"));
        EXPECT_EQ(shown(h, "CPU · 32 GB RAM"), geek) << "the AI models budget line";
        EXPECT_EQ(shown(h, "This Mac"), geek);
        QQuickItem* plan = test::itemNamed(h.root(), q("hardwarePlanSlot"));
        ASSERT_NE(plan, nullptr);
        if (geek) {
            QQuickItem* summary = test::itemNamed(plan, q("summary"));
            ASSERT_NE(summary, nullptr);
            EXPECT_TRUE(summary->isVisible() && summary->height() > 0) << "This Mac shows more than its title";
        }
    }
}

// Loads `host` with the hub on the Boost tab; fails on any QML warning.
void loadHost(test::ViewHarness& h, HostScene& s, const char* host) {
    s.expose(h);
    ASSERT_NE(h.load(q(host) + q(".qml")), nullptr) << joined(h.warnings());
    test::settleFrame(h);
}

} // namespace

// A user turns Geek mode on and then opens each tab (the order in which the cards
// placed by name once stayed without the hub), or opens a tab and then turns Geek
// mode on: in both hosts, every card holds the hub and shows its data either way.
TEST(HostTabs, EveryCardGetsTheHubInEitherOrder) {
    for (const char* host : kHosts) {
        {
            SCOPED_TRACE(std::string(host) + " Geek mode first");
            HostScene s;
            AppStorage::shared().setGeekMode(true);
            test::ViewHarness h;
            loadHost(h, s, host);
            for (const int tab : {1, 2, 3, 0, 1}) {
                SCOPED_TRACE(kTabs[tab]);
                s.model->setTabIndex(tab);
                test::settleFrame(h);
                expectTheHubsData(h, s, tab, true);
            }
            // The hub's Autopilot state reaches the card made before it changed.
            s.model->setAutoBoostEnabled(false);
            test::settleFrame(h);
            EXPECT_TRUE(shown(h, "Autopilot off – nothing is tuned"));
            EXPECT_FALSE(shown(h, "Tuned by Autopilot"));
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
        for (const int tab : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(host) + " tab first, " + kTabs[tab]);
            HostScene s;
            test::ViewHarness h;
            loadHost(h, s, host);
            s.model->setTabIndex(tab);
            test::settleFrame(h);
            expectTheHubsData(h, s, tab, false);
            AppStorage::shared().setGeekMode(true);
            test::settleFrame(h);
            expectTheHubsData(h, s, tab, true);
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
    }
}

// Every tab in both hosts at their own widths, Simple and Geek, light and dark: every
// text shown has a width and stays inside its card, and a press at the bottom of each
// scroll view, scrolled to its end, reaches what is drawn there.
TEST(HostTabs, TextFitsAndTheBottomOfEveryScrollTakesClicks) {
    for (const char* host : kHosts) {
        for (const test::Look look : test::kLooks) {
            for (int tab = 0; tab < 4; ++tab) {
                const QString name = q(host) + QLatin1Char('-') + q(kTabs[tab]) + look.suffix();
                SCOPED_TRACE(name.toStdString());
                HostScene s;
                s.stuckApp();
                AppStorage::shared().setGeekMode(look.geek);
                test::ViewHarness::setDark(look.dark);
                s.model->setTabIndex(tab);
                test::ViewHarness h;
                loadHost(h, s, host);
                if (HasFatalFailure()) return;
                if (tab == 0) {
                    EXPECT_TRUE(shown(h, "1 app stuck"));
                }
                const QStringList cut = test::textsThatDoNotFit(h.root());
                EXPECT_TRUE(cut.isEmpty()) << joined(cut);
                const QStringList astray = test::bottomPressesAstray(*h.root()->window());
                EXPECT_TRUE(astray.isEmpty()) << joined(astray);
                EXPECT_FALSE(QImage(h.screenshot(q("HostTabs-") + name)).isNull());
                EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
            }
        }
    }
    test::ViewHarness::setDark(false);
}

// The panel in the room beside an icon in a tray 28 high at the top of a 1366x768 and of
// a 1440x900 screen, each tab in both modes: with nothing more open, with Away Mode's
// card, and with all the parts a user can open outside the tabs' scrolling parts (Away
// Mode's card, the update banner, the message line) and a memory warning. Where all
// fits, the scrolling part has its fitted height; where not, it gives way by what does
// not fit, and the header, the tabs and the footer stay whole in the window. Only where
// the scrolling part is down to its floor does the whole panel scroll, to its footer.
TEST(HostTabs, PanelKeepsItsFixedPartsWholeInTheRoomBesideTheIcon) {
    enum class Open { nothing, away, all };
    for (const int room : {768 - 31, 900 - 31}) {
        for (const bool geek : {false, true}) {
            for (const Open open : {Open::nothing, Open::away, Open::all}) {
                SCOPED_TRACE(std::to_string(room) + (geek ? " Geek" : " Simple") +
                             (open == Open::away ? ", Away Mode" : open == Open::all ? ", all open" : ""));
                HostScene s;
                PanelRoom told(room);
                AppStorage::shared().setGeekMode(geek);
                const auto banner = test::BannerFixture::in(test::BannerFixture::State::offer);
                if (open != Open::nothing) {
                    s.model->setProcesses({{500, q("ollama"), 80, 1}});
                    s.model->setAiTargetPID(500);
                    s.model->setAwayMode(true);
                    s.model->setAwayStarted(s.f.clock.now());
                }
                if (open == Open::all) {
                    s.model->setMessage(q("Couldn't change graphics: the tool is missing – and this sentence wraps."));
                    s.model->setMemoryWarning(MemoryWarning{q("Memory is full"), q("Quit an app you don't need."), std::nullopt});
                }
                test::ViewHarness h;
                h.limitHeight(room);
                loadHost(h, s, "MenuPanel");
                if (HasFatalFailure()) return;
                if (open == Open::all) {
                    QQuickItem* slot = test::itemNamed(h.root(), q("updateBannerSlot"));
                    ASSERT_NE(slot, nullptr);
                    qvariant_cast<QObject*>(slot->property("item"))
                        ->setProperty("updater", QVariant::fromValue<QObject*>(banner->updater.get()));
                }
                for (int tab = 0; tab < 4; ++tab) {
                    SCOPED_TRACE(kTabs[tab]);
                    s.model->setTabIndex(tab);
                    test::settleFrame(h);
                    if (open == Open::all) {
                        EXPECT_TRUE(test::itemNamed(h.root(), q("updateBannerSlot"))->isVisible());
                        EXPECT_TRUE(test::itemNamed(h.root(), q("messageLine"))->isVisible());
                    }
                    if (open != Open::nothing && tab == 0) {
                        EXPECT_TRUE(shown(h, "Stop Boost On Away Mode"));
                    }
                    QQuickItem* scroll = test::itemNamed(h.root(), q(kScrolls[tab].name));
                    ASSERT_NE(scroll, nullptr);
                    const double fitted = fittedPanelHeight(kScrolls[tab].ideal, kScrolls[tab].margin, room);
                    const double over = h.root()->implicitHeight() - room;
                    const bool fits = fitted - std::max(0.0, over) >= fittedPanelFloor;
                    EXPECT_NEAR(scroll->height(), std::max(fittedPanelFloor, fitted - std::max(0.0, over)), 1)
                        << "fitted " << fitted << ", the panel " << over << " over the room";
                    QQuickItem* whole = test::itemNamed(h.root(), q("panelFlickable"));
                    if (fits) {
                        expectWhole(h, {"titleButton", "stageTabs", "footer"});
                        EXPECT_FALSE(whole && whole->property("interactive").toBool()) << "nothing to scroll";
                        continue;
                    }
                    expectWhole(h, {"titleButton", "stageTabs"});
                    ASSERT_NE(whole, nullptr);
                    EXPECT_TRUE(whole->property("interactive").toBool());
                    whole->setProperty("contentY", whole->property("contentHeight").toDouble() - whole->height());
                    test::settleFrame(h);
                    expectWhole(h, {"footer"});
                    whole->setProperty("contentY", 0);
                }
                EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
            }
        }
    }
}
