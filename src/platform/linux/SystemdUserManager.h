#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// The few calls of the user's systemd manager that the CPU weight of a process needs.
// Each call is one round trip; none / false when the manager refused or is not there.
class SystemdUserManager {
public:
    virtual ~SystemdUserManager() = default;

    // The unit the process belongs to (GetUnitByPID).
    virtual std::optional<QString> unitOfProcess(std::int32_t pid) const = 0;
    // The processes of a unit (GetUnitProcesses).
    virtual std::optional<std::vector<std::int32_t>> unitProcesses(const QString& unit) const = 0;
    // The unit's CPUWeight; kDefaultWeight where the unit sets none.
    virtual std::optional<std::uint64_t> cpuWeight(const QString& unit) const = 0;
    // The slice the unit sits in.
    virtual std::optional<QString> slice(const QString& unit) const = 0;
    // SetUnitProperties, at run time only (nothing written to disk).
    virtual bool setCPUWeight(const QString& unit, std::uint64_t weight) = 0;
    // StartTransientUnit of a scope holding `pid`, in `slice`, with this weight.
    virtual bool startScope(const QString& scope, const QString& slice, std::int32_t pid, std::uint64_t weight) = 0;
    // AttachProcessesToUnit: moves `pid` into `unit`.
    virtual bool attach(const QString& unit, std::int32_t pid) = 0;

    // What systemd reports (and accepts) for "no weight set".
    static constexpr std::uint64_t kDefaultWeight = UINT64_MAX;
};

} // namespace tavimo
