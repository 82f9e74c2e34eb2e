/*
 * Lists the pids, then asks for each one's info; a pid that gives none is left out, so `out` may
 * be shorter than the list.
 */
#include "platform/ListedProcessTable.h"

namespace tavimo {

void ListedProcessTable::read(std::vector<Entry>& out) {
    out.clear();
    const std::vector<std::int32_t> pids = source_.allPIDs();
    out.reserve(pids.size());
    for (const std::int32_t pid : pids)
        if (const std::optional<ProcessInfo> info = source_.info(pid)) out.push_back({pid, *info});
}

} // namespace tavimo
