#pragma once

#include "network/TrafficBucket.h"

#include <QDateTime>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tavimo {

enum class TrafficRange;

namespace traffic_chart {

// The traffic chart's geometry and texts: sent bars above a baseline, received bars
// below it, each side scaled on its own by the square root of its share of the
// side's busiest slot, so small slots stay visible beside one busy slot.

inline constexpr double minimumBar = 1.5;
inline constexpr double baselineShare = 0.45;
inline constexpr double dimmedOpacity = 0.45;

struct SlotBars {
    // Empty (no height) for a side without bytes.
    QRectF sent;
    QRectF received;
    double opacity = 1;
};

struct Bars {
    std::vector<SlotBars> columns;  // one per slot, oldest first
    QRectF baseline;
};

// The bars of `series` in a canvas `width` by `height`; `hovered` dims every other slot.
Bars bars(const std::vector<TrafficBucket>& series, double width, double height, std::optional<int> hovered);
// The slot under the pointer at `x` in a layer `width` wide over `n` slots,
// clamped to the first and last; none without slots.
std::optional<int> hoverIndex(double x, double width, int n);
// Received and sent bytes over the whole series.
TrafficBucket totals(const std::vector<TrafficBucket>& series);

int minutesPerSlot(TrafficRange range);
// "Last hour", "Last 24 hours", "Last 7 days".
QString rangeText(TrafficRange range);
// The hovered slot's time and bytes ("10:45 AM: ↑ 2 KB  ↓ 1.5 MB"; the week's slots
// with their date), else the range's text, also for an index that the range no
// longer has. `now` is in the time zone the times are shown in.
QString footerText(const std::vector<TrafficBucket>& series, TrafficRange range, std::optional<int> hovered,
                   const QDateTime& now, const QLocale& locale);

} // namespace traffic_chart
} // namespace tavimo
