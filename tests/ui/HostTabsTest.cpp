#include "NetworkScene.h"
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

