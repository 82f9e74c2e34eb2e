#pragma once

#include "app/MemoryRecords.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

struct AdminOutcome;
class AppModel;
class CommandRunner;
class CommandTable;
class HardwareSource;
class Ollama;
class RunningApps;
struct GPUInfo;
struct HardwareInfo;
struct SystemSnapshot;

// The GPU's share of the memory and the graphics switch: the figures derived from
// them and the samples, and the commands that change them behind one administrator
// prompt each. Where the platform has no such setting its command table gives no
// line, and the command says so in the hub's message and changes nothing.
class GPUMemory {
public:
    struct Services {
        const CommandTable* commands = nullptr;
        CommandRunner* runner = nullptr;
        RunningApps* apps = nullptr;
        const HardwareSource* hardware = nullptr;
        Ollama* ollama = nullptr;
    };

    GPUMemory(AppModel& hub, Services services);

    // The GPU's budget in GB: a set limit, else the system's default share.
    static double limitGB(std::optional<std::int32_t> wiredLimitMB, double ramGB);
    // What a local model may use in GB: most of the GPU's budget where it shares the
    // memory, else 0.6 of the RAM.
    static double usableModelMemoryGB(double limitGB, const HardwareInfo& hardware);
    // Total minus used, never wrapped around.
    static std::uint64_t freeBytes(const SystemSnapshot& system);
    static bool hasDedicatedVRAM(const std::vector<GPUInfo>& gpus);
    // With no GPU listed, the processor kind decides.
    static bool usesSharedMemory(const std::vector<GPUInfo>& gpus, bool appleSilicon);
    // The largest limit considered safe for `memoryBytes` of memory, in MB.
    static std::int64_t raisedLimitMB(std::uint64_t memoryBytes);

    // The regular apps using the GPU, once each, by name ignoring case.
    std::vector<GPUApp> gpuApps() const;

    void raiseLimit();
    void setLimit(std::int64_t mb);
    void setSwitch(int mode);
    void quitApp(std::int32_t pid);

private:
    // Runs one administrator line; a missing line is this platform's refusal.
    AdminOutcome runAdmin(const std::optional<QString>& line, const QString& missing);

    AppModel& hub_;
    const CommandTable& commands_;
    CommandRunner& runner_;
    RunningApps& apps_;
    const HardwareSource& hardware_;
    Ollama& ollama_;
};

} // namespace tavimo
