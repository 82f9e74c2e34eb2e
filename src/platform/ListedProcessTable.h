#pragma once

#include "platform/ProcessTable.h"

namespace tavimo {

// A table that asks a ProcessSource afresh on every pass: one listing, then one
// read of each process's facts.
class ListedProcessTable final : public ProcessTable {
public:
    explicit ListedProcessTable(const ProcessSource& source) : source_(source) {}
    void read(std::vector<Entry>& out) override;

private:
    const ProcessSource& source_;
};

} // namespace tavimo
