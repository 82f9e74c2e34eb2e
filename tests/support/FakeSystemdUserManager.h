/*
 * Models units as named lists of pids with a weight and a slice, and moves pids between them the
 * way the real calls would. Queries read `units` directly; the changing calls first write a line
 * to `calls`, then check whether the request can be met, then alter the map. startScope and attach
 * both go through leave, so a moved pid is taken out of its former unit before it joins the new
 * one.
 */
#pragma once

#include "platform/linux/SystemdUserManager.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace tavimo::test {

// A user manager that keeps its units in maps and records every call that changes one.
// While `silent`, it answers nothing and changes nothing, as a manager does that is
// re-executing or too busy to answer within the caller's bound.
class FakeSystemdUserManager final : public SystemdUserManager {
public:
    struct Unit {
        std::vector<std::int32_t> pids;
        std::uint64_t weight = kDefaultWeight;
        QString slice = QStringLiteral("app.slice");
    };

    std::optional<QString> unitOfProcess(std::int32_t pid) const override {
        if (silent) return std::nullopt;
        // If a test lists a pid in several units, the first unit in name order wins.
        for (const auto& [name, unit] : units)
            if (std::find(unit.pids.begin(), unit.pids.end(), pid) != unit.pids.end()) return name;
        return std::nullopt;
    }
    ManagerReply<std::vector<std::int32_t>> unitProcesses(const QString& unit) const override {
        // Silence is checked before the lookup, so even a unit that doesn't exist gives noAnswer,
        // not noSuchUnit.
        if (silent) return ManagerSaid::noAnswer;
        const auto it = units.find(unit);
        if (it == units.end()) return ManagerSaid::noSuchUnit;
        return it->second.pids;
    }
    ManagerReply<std::uint64_t> cpuWeight(const QString& unit) const override {
        if (silent) return ManagerSaid::noAnswer;
        const auto it = units.find(unit);
        if (it == units.end()) return ManagerSaid::noSuchUnit;
        return it->second.weight;
    }
    std::optional<QString> slice(const QString& unit) const override {
        if (silent) return std::nullopt;
        const auto it = units.find(unit);
        if (it == units.end()) return std::nullopt;
        return it->second.slice;
    }
    ManagerSaid setCPUWeight(const QString& unit, std::uint64_t weight) override {
        if (silent) return ManagerSaid::noAnswer;
        // Noted before the lookup, so `calls` also holds requests that end in noSuchUnit; a silent
        // manager notes nothing.
        calls << QStringLiteral("SetUnitProperties %1 CPUWeight=%2").arg(unit).arg(weight);
        const auto it = units.find(unit);
        if (it == units.end()) return ManagerSaid::noSuchUnit;
        it->second.weight = weight;
        return ManagerSaid::done;
    }
    ManagerSaid startScope(const QString& scope, const QString& slice, std::int32_t pid, std::uint64_t weight) override {
        if (silent) return ManagerSaid::noAnswer;
        calls << QStringLiteral("StartTransientUnit %1 Slice=%2 PIDs=%3 CPUWeight=%4").arg(scope, slice).arg(pid).arg(weight);
        // An existing scope is refused before anything moves, so the pid stays in its old unit.
        if (units.count(scope)) return ManagerSaid::refused;
        // Must run before the new unit is stored, since leave takes the pid out of every unit, the
        // new one included.
        leave(pid);
        units[scope] = Unit{{pid}, weight, slice};
        return ManagerSaid::done;
    }
    ManagerSaid attach(const QString& unit, std::int32_t pid) override {
        if (silent) return ManagerSaid::noAnswer;
        calls << QStringLiteral("AttachProcessesToUnit %1 %2").arg(unit).arg(pid);
        if (!units.count(unit)) return ManagerSaid::noSuchUnit;
        if (refuseAttach) return ManagerSaid::refused;
        // At this point the pid is still in its old unit, so a callback that looks it up or adds a
        // child finds the state from before the move.
        if (whileAttaching) whileAttaching(pid);
        leave(pid);
        units[unit].pids.push_back(pid);
        return ManagerSaid::done;
    }

    std::map<QString, Unit> units;
    QStringList calls;
    bool refuseAttach = false;
    bool silent = false;
    // Runs inside each accepted attach, before the process moves (a child it forks then).
    std::function<void(std::int32_t pid)> whileAttaching;

private:
    // A scope left empty is gone, as systemd collects it.
    void leave(std::int32_t pid) {
        for (auto it = units.begin(); it != units.end();) {
            // erase on the map returns the next iterator, so the loop steps forward itself only
            // when the unit is kept. A unit whose name doesn't end in .scope stays in the map with
            // no pids, so its weight and slice can still be read.
            std::erase(it->second.pids, pid);
            if (it->second.pids.empty() && it->first.endsWith(QLatin1String(".scope"))) it = units.erase(it);
            else ++it;
        }
    }
};

} // namespace tavimo::test
