#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// What the manager said to one call. A call it did not answer in time (or a bus that
// went away meanwhile) says nothing about the unit: `noAnswer`, never `noSuchUnit`.
enum class ManagerSaid {
    done,        // it did what was asked, or gave what was asked for
    noSuchUnit,  // the unit is not there (any more)
    refused,     // it answered no for another reason
    noAnswer,    // no answer came
};

// A value the manager gave; none with what it said instead.
template <class T>
struct ManagerReply : std::optional<T> {
    ManagerReply(T value) : std::optional<T>(std::move(value)), said(ManagerSaid::done) {}
    ManagerReply(ManagerSaid s) : said(s) {}
    ManagerSaid said;
};

// The few calls of the user's systemd manager that the CPU weight of a process needs.
// Each call is one round trip; none / false when the manager refused or is not there.
class SystemdUserManager {
public:
    virtual ~SystemdUserManager() = default;

    // The unit the process belongs to (GetUnitByPID).
    virtual std::optional<QString> unitOfProcess(std::int32_t pid) const = 0;
    // The processes of a unit (GetUnitProcesses).
    virtual ManagerReply<std::vector<std::int32_t>> unitProcesses(const QString& unit) const = 0;
    // The unit's CPUWeight; kDefaultWeight where the unit sets none.
    virtual ManagerReply<std::uint64_t> cpuWeight(const QString& unit) const = 0;
    // The slice the unit sits in.
    virtual std::optional<QString> slice(const QString& unit) const = 0;
    // SetUnitProperties, at run time only (nothing written to disk).
    virtual ManagerSaid setCPUWeight(const QString& unit, std::uint64_t weight) = 0;
    // StartTransientUnit of a scope holding `pid`, in `slice`, with this weight.
    virtual ManagerSaid startScope(const QString& scope, const QString& slice, std::int32_t pid, std::uint64_t weight) = 0;
    // AttachProcessesToUnit: moves `pid` into `unit`.
    virtual ManagerSaid attach(const QString& unit, std::int32_t pid) = 0;

    // What systemd reports (and accepts) for "no weight set".
    static constexpr std::uint64_t kDefaultWeight = UINT64_MAX;
};

} // namespace tavimo
