#pragma once

#include "platform/CommandTable.h"

namespace tavimo::test {

// Installs `table` as the program's command table for the lifetime of the guard.
class ScopedCommandTable {
public:
    explicit ScopedCommandTable(const CommandTable& table) { CommandTable::setCurrent(&table); }
    ~ScopedCommandTable() { CommandTable::setCurrent(nullptr); }
    ScopedCommandTable(const ScopedCommandTable&) = delete;
    ScopedCommandTable& operator=(const ScopedCommandTable&) = delete;
};

} // namespace tavimo::test
