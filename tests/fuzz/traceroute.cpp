// The route tracer's output, line by line as it arrives.
#include "network/TraceRoute.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : text.split(u'\n')) {
        const std::optional<TraceRoute::Hop> hop = TraceRoute::parseHopLine(line);
        // A line that parses to no hop is allowed; the checks below bind only the lines the parser
        // accepts.
        if (!hop) continue;
        if (hop->n < 1 || hop->n > 64) std::abort();
        if (hop->ip && !hop->ip->contains(u'.') && !hop->ip->contains(u':')) std::abort();
        if (hop->ip && (hop->ip->contains(u' ') || hop->ip->isEmpty())) std::abort();
        // Positive infinity passes a plain comparison with zero, so finiteness is checked as well;
        // a hop without a time is fine.
        if (hop->ms && !(std::isfinite(*hop->ms) && *hop->ms >= 0)) std::abort();
    }
    return 0;
}
