#pragma once

#include "HeldNetwork.h"
#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeClock.h"
#include "support/FakeProcessLauncher.h"
#include "support/TempDir.h"
#include "ui/network/NetworkInspectorModel.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

namespace tavimo::test {

// The Network Inspector's model over a monitor, route traces and traffic history of
// the test's own, with the shared defaults in a temporary folder; the places the
// inspector asks for are recorded instead of sent.
struct InspectorScene {
    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    FakeClock clock;
    HeldNetwork network;
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), network.held.queues()};
    std::unique_ptr<NetworkMonitor> monitor = network.make(defaults, clock, history);
    LinuxCommandTable commands{[] { return std::nullopt; }};
    FakeProcessLauncher launcher;
    TraceRoute trace{*monitor, commands, launcher, clock};
    std::vector<QStringList> placeAsks;
    NetworkInspectorModel model{
        *monitor, trace, history, clock,
        NetworkInspectorModel::Asks{[this](const QStringList& a) { placeAsks.push_back(a); }, [](const NetApp&) {}}};

    InspectorScene() { Defaults::setShared(&defaults); }
    ~InspectorScene() { Defaults::setShared(nullptr); }
    InspectorScene(const InspectorScene&) = delete;
    InspectorScene& operator=(const InspectorScene&) = delete;
    // The model's queued refresh after the monitor's changes.
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

} // namespace tavimo::test
