/*
 * Turns a series of traffic buckets into the chart's rectangles and the words under it. Nothing is
 * kept between calls: bars() and footerText() both take the series, oldest slot first, and a
 * hovered index into it. hoverIndex() gives such an index for a pointer position, with the same
 * slot width that bars() uses as long as slots are at least one pixel wide.
 */
#include "ui/network/TrafficChartLayout.h"

#include "network/TrafficHistory.h"
#include "platform/ByteCountFormatter.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tavimo::traffic_chart {

namespace {

double barHeight(std::int64_t bytes, std::int64_t largest, double room) {
    if (largest <= 0 || bytes <= 0) return 0;
    // The square root lifts small values: 1 byte where the busiest slot has 100 gets a tenth of
    // the room, not a hundredth. The minimum applies after scaling, so a slot with traffic shows
    // even where the room is tiny.
    return std::max(std::sqrt(double(bytes) / double(largest)) * room, minimumBar);
}

// The locale's long date without its weekday and with the month's short name
// ("Mar 2, 2026", "2. März 2026"): the abbreviated date.
QString abbreviatedDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday may come first, as in "dddd, MMMM d, yyyy", or last; each alternative also takes
    // the comma and spaces that joined it to the rest.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

Bars bars(const std::vector<TrafficBucket>& series, double width, double height, std::optional<int> hovered) {
    Bars out;
    const double y0 = baselineShare * height;
    out.baseline = QRectF(0, y0, width, 1);
    const int n = int(series.size());
    if (n == 0) return out;
    std::int64_t largestUp = 0, largestDown = 0;
    for (const TrafficBucket& b : series) {
        largestUp = std::max(largestUp, b.up);
        largestDown = std::max(largestDown, b.down);
    }
    const double s = width / n;
    // One pixel of a slot is the gap to the next bar. Slots under two pixels keep a one-pixel bar,
    // so the gap shrinks and, below one pixel a slot, bars overlap.
    const double barWidth = std::max(s - 1, 1.0);
    // At a height of 100 the baseline lies at 45, which leaves 43 pixels above it and 53 below.
    const double roomAbove = y0 - 2, roomBelow = height - y0 - 2;
    out.columns.reserve(series.size());
    for (int i = 0; i < n; ++i) {
        const double x = i * s;
        SlotBars slot;
        if (const double h = barHeight(series[i].up, largestUp, roomAbove); h > 0) slot.sent = QRectF(x, y0 - h, barWidth, h);
        if (const double h = barHeight(series[i].down, largestDown, roomBelow); h > 0)
            slot.received = QRectF(x, y0 + 1, barWidth, h);
        slot.opacity = hovered && *hovered != i ? dimmedOpacity : 1;
        out.columns.push_back(slot);
    }
    return out;
}

std::optional<int> hoverIndex(double x, double width, int n) {
    if (n <= 0) return std::nullopt;
    const double slot = width / n;
    // Clamping happens while the value is still a double, so a pointer far outside can't overflow
    // the int. With 60 slots over 300 pixels, x = 12 gives 12 / 5 = 2.4, slot 2.
    const double index = std::trunc(x / std::max(1.0, slot));
    return int(std::clamp(index, 0.0, double(n - 1)));
}

TrafficBucket totals(const std::vector<TrafficBucket>& series) {
    TrafficBucket sum;
    for (const TrafficBucket& b : series) {
        sum.down += b.down;
        sum.up += b.up;
    }
    return sum;
}

int minutesPerSlot(TrafficRange range) {
    switch (range) {
    case TrafficRange::hour: return 1;
    case TrafficRange::day: return 15;
    case TrafficRange::week: return 60;
    }
    return 1;
}

QString rangeText(TrafficRange range) {
    switch (range) {
    case TrafficRange::hour: return QStringLiteral("Last hour");
    case TrafficRange::day: return QStringLiteral("Last 24 hours");
    case TrafficRange::week: return QStringLiteral("Last 7 days");
    }
    return {};
}

QString footerText(const std::vector<TrafficBucket>& series, TrafficRange range, std::optional<int> hovered,
                   const QDateTime& now, const QLocale& locale) {
    const int n = int(series.size());
    if (!hovered || *hovered < 0 || *hovered >= n) return rangeText(range);
    const int i = *hovered;
    // The last slot stands for now and each earlier one lies a slot length further back: in a day
    // of 96 slots, index 92 is 3 × 15 = 45 minutes ago.
    const QDateTime at = now.addSecs(-qint64(n - 1 - i) * minutesPerSlot(range) * 60);
    QString when = locale.toString(at.time(), QLocale::ShortFormat);
    if (range == TrafficRange::week) when = locale.toString(at.date(), abbreviatedDateFormat(locale)) + u' ' + when;
    return when + QStringLiteral(": ↑ ") + byteCountText(series[i].up) + QStringLiteral("  ↓ ") +
           byteCountText(series[i].down);
}

} // namespace tavimo::traffic_chart
