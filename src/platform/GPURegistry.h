#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// One graphics processor as its driver reports it.
struct GPUCard {
    std::uint64_t id = 0;          // the platform's id for the card; the record's identity
    std::optional<QString> name;   // the model name; none when the driver gives none
    // Memory of its own in use or, for a GPU that shares the machine's memory, the
    // machine's memory it uses; none when not reported.
    std::optional<std::uint64_t> usedBytes;
    // The size of its own memory; none for a GPU that shares the machine's memory.
    std::optional<std::uint64_t> totalBytes;
    std::optional<double> busyPercent;  // as the driver reports it; none when not reported

    bool operator==(const GPUCard&) const = default;
};

// One client a process holds on a graphics processor.
struct GPUClient {
    std::uint64_t cardID = 0;
    std::int32_t pid = 0;
    QString name;                  // the process as the driver records it
    std::uint64_t engineNanos = 0;  // GPU time the client used so far

    bool operator==(const GPUClient&) const = default;
};

// The graphics processors and the processes using them.
class GPURegistry {
public:
    virtual ~GPURegistry() = default;

    // In the platform's listing order; none when the cards cannot be listed. Cheap:
    // reads driver properties only. Safe from any thread.
    virtual std::optional<std::vector<GPUCard>> cards() const = 0;
    // Every client of every card, card by card; none when the cards cannot be
    // listed. Main thread only.
    virtual std::optional<std::vector<GPUClient>> clients() = 0;

    static GPURegistry& system();
};

} // namespace tavimo
