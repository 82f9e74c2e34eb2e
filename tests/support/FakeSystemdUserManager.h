#pragma once

#include "platform/linux/SystemdUserManager.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace tavimo::test {

// A user manager that keeps its units in maps and records every call that changes one.
class FakeSystemdUserManager final : public SystemdUserManager {
public:
    struct Unit {
        std::vector<std::int32_t> pids;
        std::uint64_t weight = kDefaultWeight;
        QString slice = QStringLiteral("app.slice");
    };

    std::optional<QString> unitOfProcess(std::int32_t pid) const override {
        for (const auto& [name, unit] : units)
            if (std::find(unit.pids.begin(), unit.pids.end(), pid) != unit.pids.end()) return name;
        return std::nullopt;
    }
    std::optional<std::vector<std::int32_t>> unitProcesses(const QString& unit) const override {
        const auto it = units.find(unit);
        if (it == units.end()) return std::nullopt;
        return it->second.pids;
    }
    std::optional<std::uint64_t> cpuWeight(const QString& unit) const override {
        const auto it = units.find(unit);
        if (it == units.end()) return std::nullopt;
        return it->second.weight;
    }
    std::optional<QString> slice(const QString& unit) const override {
        const auto it = units.find(unit);
        if (it == units.end()) return std::nullopt;
        return it->second.slice;
    }
    bool setCPUWeight(const QString& unit, std::uint64_t weight) override {
        calls << QStringLiteral("SetUnitProperties %1 CPUWeight=%2").arg(unit).arg(weight);
        const auto it = units.find(unit);
        if (it == units.end()) return false;
        it->second.weight = weight;
        return true;
    }
    bool startScope(const QString& scope, const QString& slice, std::int32_t pid, std::uint64_t weight) override {
        calls << QStringLiteral("StartTransientUnit %1 Slice=%2 PIDs=%3 CPUWeight=%4").arg(scope, slice).arg(pid).arg(weight);
        if (units.count(scope)) return false;
        leave(pid);
        units[scope] = Unit{{pid}, weight, slice};
        return true;
    }
    bool attach(const QString& unit, std::int32_t pid) override {
        calls << QStringLiteral("AttachProcessesToUnit %1 %2").arg(unit).arg(pid);
        if (refuseAttach || !units.count(unit)) return false;
        if (whileAttaching) whileAttaching(pid);
        leave(pid);
        units[unit].pids.push_back(pid);
        return true;
    }

    std::map<QString, Unit> units;
    QStringList calls;
    bool refuseAttach = false;
    // Runs inside each accepted attach, before the process moves (a child it forks then).
    std::function<void(std::int32_t pid)> whileAttaching;

private:
    // A scope left empty is gone, as systemd collects it.
    void leave(std::int32_t pid) {
        for (auto it = units.begin(); it != units.end();) {
            std::erase(it->second.pids, pid);
            if (it->second.pids.empty() && it->first.endsWith(QLatin1String(".scope"))) it = units.erase(it);
            else ++it;
        }
    }
};

} // namespace tavimo::test
