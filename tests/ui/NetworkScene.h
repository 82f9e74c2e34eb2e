#pragma once

#include "HeldNetwork.h"
#include "ViewHarness.h"
#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeProcessLauncher.h"
#include "support/AppModelFixture.h"
#include "ui/AppStorage.h"
#include "ui/network/NetworkInspectorWindow.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>
#include <memory>

namespace tavimo::test {

// A monitor over fakes whose passes stay held: Firefox with two connections (one
// blocked), a new app, a system process without connections.
struct NetworkScene {
    AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    HeldNetwork network;
    TrafficHistory history{f.clock, f.dir.file(QStringLiteral("traffic.json")), network.held.queues()};
    std::unique_ptr<NetworkMonitor> net = network.make(f.defaults, f.clock, history);

    explicit NetworkScene(bool withApps = true) {
        Defaults::setShared(&f.defaults);
        net->setTotalDownPerSec(2'097'152);
        net->setTotalUpPerSec(600);
        if (!withApps) return;
        NetApp firefox{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), 0, 48'000, 3'100, 12'400'000, 820'000,
                       {{QStringLiteral("203.0.113.7"), 443, QStringLiteral("TCP"), QStringLiteral("ESTABLISHED"), QStringLiteral("example-host")},
                        {QStringLiteral("2001:db8::1"), 443, QStringLiteral("UDP"), QStringLiteral(""), std::nullopt}},
                       false};
        NetApp mail{QStringLiteral("org.gnome.Geary"), QStringLiteral("Geary"), 0, 1'200, 0, 90'000, 2'000, {}, true};
        NetApp mdns{QStringLiteral("proc:avahi-daemon"), QStringLiteral("avahi-daemon"), 0, 0, 0, 400, 300, {}, false};
        net->setApps({firefox, mail, mdns});
        net->setBlocked({QStringLiteral("2001:db8::1")});
    }
    ~NetworkScene() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }
    // The Network tab inside the app's windows: the hub and the monitor as the app hands
    // them to its views, on the Network tab, in this look.
    void showTabIn(ViewHarness& h, bool geek, bool dark) const {
        AppStorage::shared().setGeekMode(geek);
        ViewHarness::setDark(dark);
        model->setTabIndex(3);
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), model.get());
        h.engine().rootContext()->setContextProperty(QStringLiteral("networkMonitor"), net.get());
    }
    QVariantMap props() const {
        return {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
                {QStringLiteral("net"), QVariant::fromValue<QObject*>(net.get())}};
    }
};

// The inspector's window owner over the network scene, with an engine of the test's own.
struct InspectorWindowRig {
    NetworkScene s;
    QQmlEngine engine;
    LinuxCommandTable commands{[] { return std::nullopt; }};
    FakeProcessLauncher launcher;
    TraceRoute trace{*s.net, commands, launcher, s.f.clock};
    NetworkInspectorWindow owner{{s.net.get(), &trace, &s.history, &s.f.clock, &engine}};

    InspectorWindowRig() { engine.addImportPath(QStringLiteral("qrc:/")); }
};

} // namespace tavimo::test
