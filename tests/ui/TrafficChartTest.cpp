/*
 * Tests the traffic chart at three depths: the layout functions in `tc` with bare numbers, the
 * presenter attached to an inspector model without a window, and the QML column drawn in a window.
 * Traffic enters the scene's history as received and sent bytes with a time, didRecord and settle
 * pass it on, and the chart shows it as 60, 96 or 168 slots for hour, day and week. The last slot
 * holds the present time, so the expected footers count back from 10:00 on 2 March 2026.
 */
#include "InspectorScene.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "ui/network/TrafficChartLayout.h"
#include "ui/network/TrafficChartPresenter.h"
#include "support/TestText.h"

#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using namespace tavimo;
namespace tc = traffic_chart;

namespace {

// The parentheses matter: they give n value-initialized buckets, where braces could be read as a
// list of elements.
std::vector<TrafficBucket> zeros(int n) { return std::vector<TrafficBucket>(std::size_t(n)); }

// The scene's monitor lists one app, whose history the test then fills.
NetApp listApp(test::InspectorScene& s, const char* id, const char* name) {
    NetApp app;
    app.id = q(id);
    app.name = q(name);
    s.monitor->setApps({app});
    return app;
}

// The inspector's left column with the app inspected, at its 310 points of width.
QQuickItem* loadColumn(test::ViewHarness& h, test::InspectorScene& s, const QString& appID) {
    // Callers fill the history before they call this, so one didRecord announces all of it. The
    // app is chosen and the model settled before the QML loads, so the column starts with its
    // final data.
    s.history.didRecord();
    s.model.setInspectedAppIDText(appID);
    s.settle();
    QQuickItem* column = h.load(q("network/InspectorListColumn.qml"),
                                {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(310, 560));
    // A failed load gives null, which is returned unsettled; callers assert on it and print the
    // harness's warnings.
    if (column) test::settleFrame(h);
    return column;
}

} // namespace

// 100 by 70 points: the baseline at 31.5, 29.5 points of room above it, 36.5 below.
TEST(TrafficChartLayout, BarGeometry) {
    // (received, sent) per slot.
    const std::vector<TrafficBucket> series{{0, 0}, {100, 400}, {25, 100}, {0, 1}};
    // Each side is scaled by itself and by square root: the busiest sent slot (400) and the
    // busiest received slot (100) both fill their room although the byte counts differ. A slot is
    // 100 / 4 = 25 points wide and its bar 24, which leaves a one-point gap. Slot 2 has a quarter
    // of each maximum, and sqrt(1/4) = 0.5 gives 14.75 above and 18.25 below.
    const tc::Bars b = tc::bars(series, 100, 70, std::nullopt);
    EXPECT_EQ(b.baseline, QRectF(0, 31.5, 100, 1));
    ASSERT_EQ(b.columns.size(), 4u);
    struct Row {
        QRectF sent, received;
    };
    // Sent bars stand on the baseline, so their y is 31.5 minus the height (31.5 - 14.75 = 16.75).
    // Received bars hang from 32.5, right under the one-point line, so their y doesn't depend on
    // the height.
    const Row want[] = {
        {{}, {}},                                                    // zero: no bar
        {{25, 2, 24, 29.5}, {25, 32.5, 24, 36.5}},                   // each side's busiest: all its room
        {{50, 16.75, 24, 14.75}, {50, 32.5, 24, 18.25}},             // a quarter of each side: half the room
        {{75, 30, 24, 1.5}, {}},                                     // sqrt(1/400) × 29.5 = 1.475 → 1.5
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b.columns[i].sent, want[i].sent) << i;
        EXPECT_EQ(b.columns[i].received, want[i].received) << i;
        EXPECT_EQ(b.columns[i].opacity, 1) << i;
    }

    // A hovered slot keeps full opacity and the others drop to 0.45, the slot without bars
    // included. Without a hovered slot, as above, none is dimmed.
    const tc::Bars hovered = tc::bars(series, 100, 70, 2);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(hovered.columns[i].opacity, i == 2 ? 1 : 0.45) << i;

    const tc::Bars empty = tc::bars({}, 290, 70, std::nullopt);
    EXPECT_TRUE(empty.columns.empty()) << "an empty series: the baseline only";
    EXPECT_EQ(empty.baseline, QRectF(0, 31.5, 290, 1));
    // Here the maximum of each side is zero, so the scaling must not turn 0/0 into a bar.
    for (const tc::SlotBars& s : tc::bars(zeros(60), 290, 70, std::nullopt).columns)
        EXPECT_TRUE(s.sent.isEmpty() && s.received.isEmpty()) << "all-zero slots draw nothing";

    struct Width {
        double w;
        int n;
        double bar;
    };
    // The bar is the slot less one point, but at least one point wide. 300 / 60 = 5 gives 4 and
    // 290 / 96 gives about 2.02, while 100 / 168 is under one point and 60 / 60 - 1 is zero, so
    // both of those end at 1.
    for (const Width& c : {Width{300, 60, 4}, Width{290, 96, 290.0 / 96 - 1}, Width{100, 168, 1}, Width{60, 60, 1}}) {
        std::vector<TrafficBucket> one = zeros(c.n);
        // Traffic in the last slot alone makes it the busiest, so it surely has a bar whose width
        // and x can be read. Its x uses the unrounded slot width: 59 × 300 / 60 = 295 in the first
        // case.
        one.back() = {5, 5};
        const tc::SlotBars last = tc::bars(one, c.w, 70, std::nullopt).columns.back();
        EXPECT_DOUBLE_EQ(last.sent.width(), c.bar) << c.w << '/' << c.n;
        EXPECT_DOUBLE_EQ(last.sent.x(), (c.n - 1) * c.w / c.n);
    }
}

TEST(TrafficChartLayout, HoverIndex) {
    struct Case {
        double x, width;
        int n;
        std::optional<int> index;
    };
    // The index is x divided by the slot width, rounded down: at 300 points and 60 slots a slot is
    // 5 points, so 4.99 is still slot 0 and 5 is slot 1. With 168 slots in 100 points the divisor
    // is 1 instead of 0.595, so x = 150 gives slot 150. No slots give no index, not 0.
    const Case cases[] = {
        {0, 300, 60, 0},     {4.99, 300, 60, 0},   {5, 300, 60, 1},   {299.9, 300, 60, 59},
        {400, 300, 60, 59},  {-3, 300, 60, 0},     // beyond either edge: clamped
        {150, 100, 168, 150},                      // slots narrower than a point count one point each
        {500, 100, 168, 167}, {10, 100, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tc::hoverIndex(c.x, c.width, c.n), c.index) << c.x << ' ' << c.width << ' ' << c.n;
}

TEST(TrafficChartLayout, FooterText) {
    // A fixed time and an explicit locale keep the expected texts independent of the machine that
    // runs the test.
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    std::vector<TrafficBucket> day = zeros(96);
    day[95] = {1500000, 2000};
    day[94] = {0, 999};
    std::vector<TrafficBucket> week = zeros(168);
    week[166] = {3000, 0};
    struct Case {
        const std::vector<TrafficBucket>* series;
        TrafficRange range;
        std::optional<int> hovered;
        const char* text;
    };
    const std::vector<TrafficBucket> hour = zeros(60);
    // A slot's time is now less its distance from the last slot. Day slots last 15 minutes, so 94
    // of 96 is one step back, 9:45. Week slots last an hour, so slot 0 is 167 hours back, 11:00 on
    // 23 February. Week footers add the date because a time alone would fit seven days. Buckets
    // hold received first, but the text puts sent (↑) first.
    const Case cases[] = {
        {&day, TrafficRange::day, 95, "10:00 AM: ↑ 2 KB  ↓ 1.5 MB"},
        {&day, TrafficRange::day, 94, "9:45 AM: ↑ 999 bytes  ↓ Zero KB"},
        {&week, TrafficRange::week, 166, "Mar 2, 2026 9:00 AM: ↑ Zero KB  ↓ 3 KB"},
        {&week, TrafficRange::week, 0, "Feb 23, 2026 11:00 AM: ↑ Zero KB  ↓ Zero KB"},
        {&hour, TrafficRange::hour, 58, "9:59 AM: ↑ Zero KB  ↓ Zero KB"},
        {&hour, TrafficRange::hour, std::nullopt, "Last hour"},
        {&day, TrafficRange::day, std::nullopt, "Last 24 hours"},
        {&week, TrafficRange::week, std::nullopt, "Last 7 days"},
        {&hour, TrafficRange::hour, 150, "Last hour"},  // an index left from the week's range
    };
    for (const Case& c : cases)
        EXPECT_EQ(tc::footerText(*c.series, c.range, c.hovered, now, en), q(c.text)) << c.text;

    const QLocale de(QLocale::German, QLocale::Germany);
    // Only the date and time follow the locale; the byte counts read the same as in English.
    EXPECT_EQ(tc::footerText(week, TrafficRange::week, 166, now, de), q("2. März 2026 09:00: ↑ Zero KB  ↓ 3 KB"))
        << "the date and time in the locale's own order";
}

// The chart over the inspector: the key follows the inspected app ("*" without one),
// the range is the inspector's, and a hovered slot left from a longer range shows the
// range's text.
TEST(TrafficChartPresenter, FollowsTheKeyTheRangeAndTheHistory) {
    test::InspectorScene s;
    TrafficChartPresenter p;
    p.setInspector(&s.model);
    EXPECT_EQ(p.key(), q("*"));
    EXPECT_EQ(p.series().size(), 60u);
    EXPECT_EQ(p.sentText(), q("Zero KB"));
    EXPECT_EQ(p.receivedText(), q("Zero KB"));
    EXPECT_EQ(p.footerText(), q("Last hour"));

    // The arguments are received, then sent. Under "*" the two apps add up to 1,503,000 received
    // and 21,000 sent, hence 1.5 MB and 21 KB.
    s.history.add(q("org.mozilla.firefox"), 1500000, 20000, s.clock.now());
    s.history.add(q("org.gnome.Evolution"), 3000, 1000, s.clock.now().addSecs(-300));
    s.history.didRecord();
    s.settle();
    EXPECT_EQ(p.receivedText(), q("1.5 MB")) << "the whole machine";
    EXPECT_EQ(p.sentText(), q("21 KB"));
    p.setKey(q("org.gnome.Evolution"));
    EXPECT_EQ(p.receivedText(), q("3 KB"));
    // The point is one point inside the sixth slot from the right: 290 - 29 + 1 = 262, and 262 /
    // 4.83 = 54.2. Evolution's traffic is 300 seconds old, so it lies five one-minute slots before
    // slot 59, which is the same slot 54.
    EXPECT_EQ(p.hoverIndex(290 - 6 * 290.0 / 60 + 1, 290), 54);
    p.setHovered(54);
    EXPECT_EQ(p.footerText(), q("9:55 AM: ↑ 1 KB  ↓ 3 KB"));

    s.model.setChartRange(int(TrafficRange::week));
    EXPECT_EQ(p.series().size(), 168u);
    // Slot 150 exists among the week's 168 but not among the hour's 60. The presenter keeps the
    // index as it is, and the footer is what copes with it.
    p.setHovered(150);
    s.model.setChartRange(int(TrafficRange::hour));
    EXPECT_EQ(p.hoveredIndex(), 150) << "kept";
    EXPECT_EQ(p.footerText(), q("Last hour"));
}

// The column with its chart in a window, each range with the pointer over a slot,
// light and dark.
TEST(TrafficChartView, RangesWithAHoveredSlot) {
    for (bool dark : {false, true}) {
        // The look is set before the harness loads anything, and each look gets its own scene and
        // harness, so no hover or range carries over.
        test::ViewHarness::setDark(dark);
        test::InspectorScene s;
        const NetApp firefox = listApp(s, "org.mozilla.firefox", "Firefox");
        // A day of traffic: a busy minute now and then, smaller ones between.
        for (int minute = 0; minute < 7 * 24 * 60; minute += 7) {
            const qint64 down = (minute % 97 == 0) ? 90000000 : 20000 + (minute * 7919) % 900000;
            const qint64 up = (minute % 131 == 0) ? 4000000 : (minute * 104729) % 60000;
            s.history.add(firefox.id, down, up, s.clock.now().addSecs(-60 * minute));
        }
        test::ViewHarness h;
        QQuickItem* column = loadColumn(h, s, firefox.id);
        ASSERT_NE(column, nullptr) << h.warnings().join('\n').toStdString();
        QQuickItem* bars = test::itemNamed(h.root(), q("trafficBars"));
        ASSERT_NE(bars, nullptr);
        // The footer is looked up and read anew at each call, so it gives the text after the
        // latest settled frame.
        auto footer = [&] { return test::itemNamed(h.root(), q("chartFooter"))->property("text").toString(); };
        EXPECT_EQ(footer(), q("Last hour"));

        struct Range {
            TrafficRange range;
            const char* name;
            double at;  // share of the width
            const char* starts;
        };
        // The shares pick known slots. 0.99 × 60 is slot 59, the present minute. 0.51 × 96 is slot
        // 48, 47 quarter hours back, 10:15 PM the day before. 0.25 × 168 is slot 42, 125 hours
        // back, at 5 AM on 25 February; only the date is compared there, so rounding to a whole
        // point may shift the slot by one.
        for (const Range& r : {Range{TrafficRange::hour, "1h", 0.99, "10:00 AM: ↑ "},
                               Range{TrafficRange::day, "24h", 0.51, "10:15 PM: ↑ "},
                               Range{TrafficRange::week, "1w", 0.25, "Feb 25, 2026 "}}) {
            s.model.setChartRange(int(r.range));
            // The bars must be laid out for the new range before the pointer's place is worked out
            // from them.
            test::settleFrame(h);
            // The mouse event takes window coordinates, so the point is mapped out of the bars'
            // own.
            const QPoint at = bars->mapToScene(QPointF(bars->width() * r.at, bars->height() / 2)).toPoint();
            QTest::mouseMove(bars->window(), at);
            test::settleFrame(h);
            EXPECT_TRUE(footer().startsWith(q(r.starts))) << footer().toStdString();
            h.screenshot(q("TrafficChart-") + q(r.name) + (dark ? q("-dark") : q("-light")));
        }
        // This point lies off the bars, which ends the hover. The week was the last range set, so
        // its title returns.
        QTest::mouseMove(bars->window(), QPoint(5, 5));
        test::settleFrame(h);
        EXPECT_EQ(footer(), q("Last 7 days")) << "the pointer left";
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// In the inspector's column (310 points at every window size) each pill holds its whole
// word and total, whichever totals the hour has: long ones in bytes or megabytes on
// either side.
TEST(TrafficChartView, EachTotalStaysInsideItsPill) {
    struct Case {
        qint64 down, up;
        const char* received;
        const char* sent;
    };
    const Case cases[] = {{161'800'000, 1'200'000, "161.8 MB", "1.2 MB"},
                          {222, 104, "222 bytes", "104 bytes"},
                          {999'900'000, 888'800'000, "999.9 MB", "888.8 MB"}};
    for (bool dark : {false, true})
        for (const Case& c : cases) {
            test::ViewHarness::setDark(dark);
            test::InspectorScene s;
            const NetApp app = listApp(s, "org.example.app", "Example");
            s.history.add(app.id, c.down, c.up, s.clock.now());
            test::ViewHarness h;
            QQuickItem* column = loadColumn(h, s, app.id);
            ASSERT_NE(column, nullptr) << h.warnings().join('\n').toStdString();
            for (const char* word : {"received", "sent"}) {
                QQuickItem* total = test::itemNamed(h.root(), q(word) + q("Total"));
                ASSERT_NE(total, nullptr) << word;
                // The pill is two levels above the total's text item. Another level of nesting in
                // the QML would make the checks below measure the wrong item.
                QQuickItem* pill = total->parentItem()->parentItem();
                // strcmp gives 0 on a match, so a nonzero result means the word is "received".
                EXPECT_EQ(total->property("text").toString(), q(std::strcmp(word, "sent") ? c.received : c.sent));
                const double end = total->mapToItem(pill, QPointF(total->width(), 0)).x();
                // The implicit width is what the text asks for. If it exceeds the width the item
                // got, the total is cut or spills over. The half point allows for fractional
                // layout.
                EXPECT_LE(total->implicitWidth(), total->width() + 0.5) << word << ' ' << c.received;
                // The total must also end 8 points before the pill's right edge, since a wide
                // enough item could still reach past it.
                EXPECT_LE(end, pill->width() - 8 + 0.5) << word << ' ' << c.received << ": past the pill's inset";
                const QPointF left = pill->mapToItem(column, QPointF(0, 0));
                EXPECT_GE(left.x(), 0);
                EXPECT_LE(left.x() + pill->width(), column->width() + 0.5) << word << ' ' << c.received;
            }
            h.screenshot(q("TrafficChart-pills-") + q(c.received).replace(' ', '-') + (dark ? q("-dark") : q("-light")));
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        }
}
