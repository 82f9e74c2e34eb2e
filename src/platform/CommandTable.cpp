/*
 * Answers the command table in use: the override while one is set, else a Linux table built on
 * first use.
 */
#include "platform/CommandTable.h"

#include "platform/linux/LinuxCommandTable.h"

namespace tavimo {

namespace {
const CommandTable* tableOverride = nullptr;
}

const CommandTable& CommandTable::current() {
    if (tableOverride) return *tableOverride;
    static const LinuxCommandTable platformTable;
    return platformTable;
}

// Not owned: `table` must outlive its use; null brings the platform's table back.
void CommandTable::setCurrent(const CommandTable* table) { tableOverride = table; }

} // namespace tavimo
