#pragma once

#include "platform/ProcessSource.h"

#include <cstdint>
#include <vector>

namespace tavimo {

// Every process's task facts in one pass, for the sampler that reads them on every
// tick. Unlike ProcessSource it keeps what it learnt between passes (which ids are
// kernel threads, files left open), so it has one owner on one thread.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    struct Entry {
        std::int32_t pid = 0;
        ProcessInfo info;
    };
    // Replaces OUT with the processes whose task facts could be read, in the
    // kernel's order; empty when the processes cannot be listed.
    virtual void read(std::vector<Entry>& out) = 0;

    // The platform's table of this machine's processes, shared by the samplers of
    // the main thread.
    static ProcessTable& system();
};

} // namespace tavimo
