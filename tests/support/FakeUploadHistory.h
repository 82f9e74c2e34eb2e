#pragma once

#include "boost/UploadHistory.h"

#include <QMap>

namespace tavimo::test {

// Upload figures and monitor apps set by the test.
class FakeUploadHistory final : public UploadHistory {
public:
    QStringList appKeys() const override { return keys; }
    Figures uploadStats(const QString& key, const QDateTime& now) const override {
        asked.push_back(now);
        return figures.value(key);
    }
    const std::vector<NetApp>& apps() const override { return monitorApps; }

    // Adds an app to the history with its last 24 hours and six days before.
    void set(const QString& key, std::uint64_t lastDay, std::array<std::uint64_t, 6> days) {
        if (!keys.contains(key)) keys << key;
        figures.insert(key, {lastDay, days});
    }

    QStringList keys;
    QMap<QString, Figures> figures;
    std::vector<NetApp> monitorApps;
    mutable std::vector<QDateTime> asked;
};

} // namespace tavimo::test
