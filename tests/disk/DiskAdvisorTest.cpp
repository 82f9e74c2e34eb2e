/*
 * Checks the free-space history, the fill forecast and the path lookup of DiskAdvisor. History and
 * forecast tests share one route: a settings store and a fake clock go into static calls, and the
 * outcome is read back from that store or from the returned text, so no test waits for real time.
 * The history lives under "diskFreeHistory" as a list of pairs, seconds since the epoch and GiB
 * free. Tests write that key directly when they need ages, gaps or malformed samples that
 * recordFreeSpace would not leave there. The lookup test needs neither store nor clock and works
 * on nodes built by hand.
 */
#include "disk/DiskAdvisor.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// 1024 × 1024 × 1024 bytes, which reads back as 1.0 in a sample. The type must be 64 bits wide: 50
// * kGiB is 53,687,091,200, far past a 32-bit int.
constexpr std::int64_t kGiB = 1073741824;

// The folder comes first because members are built in this order and the settings file is placed
// inside it. A fresh Store for each case keeps one history from leaking into the next.
struct Store {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock;
};

// A sample that is no list, or an empty one, gives 0 here instead of failing, because value(0)
// then returns an invalid QVariant.
double sampleTime(const QVariant& sample) { return sample.toList().value(0).toDouble(); }

} // namespace

TEST(DiskAdvisorTest, AtMostOneSampleEverySixHours) {
    Store s;
    const double start = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0;
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, 50 * kGiB);
    QVariantList h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].toList(), (QVariantList{start, 50.0}));

    // One second short of 6 hours (21,600 s), so the 40 GiB figure is dropped.
    s.clock.advance(21'599);
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, 40 * kGiB);
    EXPECT_EQ(DiskAdvisor::history(s.defaults).size(), 1);

    // The gap runs from the last stored sample, not from the last attempt; otherwise the refused
    // call one second ago would block this one too.
    s.clock.advance(1);
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB / 2);
    h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 2) << "exactly 6 hours later";
    EXPECT_EQ(h[1].toList(), (QVariantList{start + 21'600, 0.5}));

    // A whole day has passed, so only the missing figure can keep this sample out.
    s.clock.advance(86'400);
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, std::nullopt);
    EXPECT_EQ(DiskAdvisor::history(s.defaults).size(), 2) << "an unreadable volume records nothing";
}

TEST(DiskAdvisorTest, KeepsTheLastSixty) {
    Store s;
    for (int i = 0; i < 61; ++i) {
        DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB);
        // Stepping exactly 6 hours lets each of the 61 samples in, one more than the history
        // keeps.
        s.clock.advance(21'600);
    }
    const QVariantList h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 60);
    EXPECT_EQ(sampleTime(h[1]) - sampleTime(h[0]), 21'600);
    // The clock also moved after the last sample, so it stands 61 steps past the first one, which
    // was dropped. The oldest sample kept is the second, one step later.
    const double first = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0 - 61 * 21'600.0;
    EXPECT_EQ(sampleTime(h[0]), first + 21'600) << "the oldest one went";
}

TEST(DiskAdvisorTest, ForeignHistoryReadsEmptyAndIsReplaced) {
    // Three malformed shapes: no list at all, a pair whose second value is no number, and a list
    // whose item is not itself a list.
    const QVariant foreign[] = {QVariant("text"), QVariant(QVariantList{QVariantList{1.0, "x"}}),
                                QVariant(QVariantList{5.0})};
    for (const QVariant& stored : foreign) {
        Store s;
        s.defaults.setValue("diskFreeHistory", stored);
        EXPECT_TRUE(DiskAdvisor::history(s.defaults).isEmpty());
        DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB);
        // A size of 1 shows that the foreign value was replaced, not appended to.
        EXPECT_EQ(DiskAdvisor::history(s.defaults).size(), 1);
    }
}

TEST(DiskAdvisorTest, OddLengthLastSampleDoesNotBlockANewOne) {
    Store s;
    const double now = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0;
    // This sample is stamped with the present time, so if it counted as the last one, the 6-hour
    // rule would refuse the new sample.
    s.defaults.setValue("diskFreeHistory", QVariantList{QVariantList{now, 1.0, 2.0}});
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB);
    const QVariantList h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[0].toList().size(), 3) << "kept as it was";
}

namespace {

// Stores samples given as (days before now, GiB free), oldest first.
void storeHistory(Store& s, std::initializer_list<std::pair<double, double>> samples) {
    const double now = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0;
    QVariantList h;
    // The pair is wrapped in a QVariant because << with a bare list would append its two numbers
    // separately. With {3, 13} the stored pair is {now - 259,200, 13.0}.
    for (const auto& [daysAgo, gib] : samples) h << QVariant(QVariantList{now - daysAgo * 86'400, gib});
    s.defaults.setValue("diskFreeHistory", h);
}

// Four daily samples falling by `perDay` GiB a day to `left` GiB today.
std::optional<QString> forecastFalling(double perDay, double left) {
    Store s;
    // With perDay 1 and left 10 the samples are 13, 12, 11 and 10, so the disk is full in 10 / 1 =
    // 10 days. A negative perDay makes the free space grow.
    storeHistory(s, {{3, left + 3 * perDay}, {2, left + 2 * perDay}, {1, left + perDay}, {0, left}});
    return DiskAdvisor::fillForecast(s.defaults, s.clock);
}

} // namespace

TEST(DiskAdvisorTest, ForecastAtOneGiBADay) {
    // At 1 GiB a day, `left` is also the number of days to go. Weeks come from dividing by 7 and
    // months by 30: 59.5 / 7 = 8.5 gives 9 weeks, 179 / 30 = 5.97 gives 6 months.
    const struct {
        double left;
        std::optional<QString> text;
    } cases[] = {
        {10, "Full in about 10 days at this rate (1.0 GB a day)"},
        {1.5, "Full in a day or two at this rate (1.0 GB a day)"},
        {30, "Full in about 4 weeks at this rate (1.0 GB a day)"},
        {100, "Full in about 3 months at this rate (1.0 GB a day)"},
        {200, std::nullopt},
        // The unit edges, halves rounded away from zero.
        {13.5, "Full in about 14 days at this rate (1.0 GB a day)"},
        {14, "Full in about 2 weeks at this rate (1.0 GB a day)"},
        {59.5, "Full in about 9 weeks at this rate (1.0 GB a day)"},
        {60, "Full in about 2 months at this rate (1.0 GB a day)"},
        {179, "Full in about 6 months at this rate (1.0 GB a day)"},
    };
    for (const auto& c : cases) EXPECT_EQ(forecastFalling(1, c.left), c.text) << c.left;
}

TEST(DiskAdvisorTest, ForecastRateAndWhenThereIsNone) {
    // 1.25 lies exactly between 1.2 and 1.3: printf's rounding keeps the even digit.
    EXPECT_EQ(forecastFalling(1.25, 5), "Full in about 4 days at this rate (1.2 GB a day)");
    EXPECT_EQ(forecastFalling(-1, 10), std::nullopt) << "free space grows";

    // Exactly 0.3 GiB a day (values exact in binary): no forecast.
    Store exact;
    // The fall is (20 - 15.5) / 15 = 0.3, so the limit itself still gives no forecast.
    storeHistory(exact, {{15, 20}, {10, 18.5}, {5, 17}, {0, 15.5}});
    EXPECT_EQ(DiskAdvisor::fillForecast(exact.defaults, exact.clock), std::nullopt);
    Store faster;
    // Only the last figure differs: 4.6 GiB in 15 days is about 0.307 a day, just over the limit.
    storeHistory(faster, {{15, 20}, {10, 18.5}, {5, 17}, {0, 15.4}});
    EXPECT_NE(DiskAdvisor::fillForecast(faster.defaults, faster.clock), std::nullopt);
}

TEST(DiskAdvisorTest, ForecastNeedsFourRecentSamplesOverThreeDays) {
    Store three;
    // Span and rate would do here; the number of samples, three, is what fails.
    storeHistory(three, {{6, 16}, {3, 13}, {0, 10}});
    EXPECT_EQ(DiskAdvisor::fillForecast(three.defaults, three.clock), std::nullopt);

    Store short_;
    storeHistory(short_, {{2.9, 12.9}, {2, 12}, {1, 11}, {0, 10}});
    EXPECT_EQ(DiskAdvisor::fillForecast(short_.defaults, short_.clock), std::nullopt) << "a span under 3 days";

    // The sample exactly 21 days old is out, leaving three.
    Store old;
    storeHistory(old, {{21, 31}, {6, 16}, {3, 13}, {0, 10}});
    EXPECT_EQ(DiskAdvisor::fillForecast(old.defaults, old.clock), std::nullopt);

    // A sample of another length is skipped, the rest still count.
    Store odd;
    storeHistory(odd, {{3, 13}, {2, 12}, {1, 11}, {0, 10}});
    QVariantList h = odd.defaults.value("diskFreeHistory").toList();
    // Goes in between the samples of two days and one day ago, so the skip is tested in the middle
    // of the list.
    h.insert(2, QVariant(QVariantList{1.0, 2.0, 3.0}));
    odd.defaults.setValue("diskFreeHistory", h);
    EXPECT_EQ(DiskAdvisor::fillForecast(odd.defaults, odd.clock), "Full in about 10 days at this rate (1.0 GB a day)");
    // Takes out the pair from two days ago. The list still has four items, but the odd one does
    // not count towards the four needed.
    h.removeAt(1);
    odd.defaults.setValue("diskFreeHistory", h);
    EXPECT_EQ(DiskAdvisor::fillForecast(odd.defaults, odd.clock), std::nullopt) << "three of length 2 remain";
}

TEST(DiskAdvisorTest, FindNodeByPath) {
    auto folder = [](const QString& name, const QString& path) { return MapNode::make(name, path, true, 1, 1); };
    const MapNode::Ptr a = folder("a", "/x/a");
    const MapNode::Ptr b = folder("b", "/x/a/b");
    const MapNode::Ptr c = MapNode::make("c.txt", "/x/a/b/c.txt", false, 1, 1);
    b->setChildren({c});
    // The entry for folded items has no path, so the search has to pass over it.
    a->setChildren({b, MapNode::make("2 smaller items", std::nullopt, false, 1, 2)});
    EXPECT_EQ(DiskAdvisor::findNode("/x/a", a), a);
    EXPECT_EQ(DiskAdvisor::findNode("/x/a/", a), a);
    EXPECT_EQ(DiskAdvisor::findNode("/x/a/b//c.txt", a), c);
    EXPECT_EQ(DiskAdvisor::findNode("/x/ab", a), nullptr) << "a sibling whose name begins with the root's";
    EXPECT_EQ(DiskAdvisor::findNode("/x/a/d", a), nullptr);
    EXPECT_EQ(DiskAdvisor::findNode("/x/a", MapNode::make("1 smaller items", std::nullopt, false, 1, 1)), nullptr);

    const MapNode::Ptr top = folder("Home", "/");
    top->setChildren({a});
    // With the root at "/" the lookup goes down by node names, not by the stored paths: x, then b,
    // then c.txt reaches c, although c's own path is /x/a/b/c.txt.
    a->name = "x";
    EXPECT_EQ(DiskAdvisor::findNode("/x/b/c.txt", top), c) << "under \"/\" every path is looked up from the top";
    EXPECT_EQ(DiskAdvisor::findNode("/", top), top);
}
