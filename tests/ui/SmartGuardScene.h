#pragma once

#include "boost/GuardFixture.h"
#include "support/HeldQueues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace tavimo::test {

inline constexpr int kCores = 8;

// A guard that has listed runaway apps: `names` run on 7 of 8 cores for two minutes
// while they usually use 1.
struct Guard : GuardFixture {
    // `held`: the guard's calm waits there until the test runs it.
    explicit Guard(const QStringList& names = {}, HeldQueues* held = nullptr) {
        if (held) queues = held->queues();
        QJsonObject root;
        for (const QString& name : names)
            root.insert(name, QJsonObject{{"cores", 1.0}, {"memory", 0.0}, {"samples", 60}});
        defaults.setData(QString::fromLatin1(SmartGuard::baselineKey), QJsonDocument(root).toJson());
        guard = make();
        std::int32_t pid = 7;
        for (const QString& name : names) {
            processes.push_back({pid, name, 7.0 / kCores * 100, 1});
            source.add(pid++, "/x/" + name.toUtf8());
        }
        for (int t = 0; t < 130 && !names.isEmpty(); t += 5) {
            clock.advance(5);
            guard->checkRunaways(processes, kCores, {}, clock.now(), logger());
        }
    }
    // A music app playing and memory under pressure, as the five-second check sees them.
    void musicAndFullMemory() {
        processes.push_back({30, QStringLiteral("Ableton Live 12 Suite"), 20, 1});
        processes.push_back({31, QStringLiteral("Chrome"), 5, 1});
        source.add(30, "/x/Ableton").info->residentBytes = 6ull << 30;
        source.add(31, "/x/Chrome").info->residentBytes = 3ull << 30;
        SystemSnapshot s;
        s.memoryTotalBytes = 16ull << 30;
        s.memoryUsedBytes = 15ull << 30;
        s.memoryPressure = 4;
        clock.advance(5);
        guard->tick(processes, s, kCores, {}, logger());
    }
};

} // namespace tavimo::test
