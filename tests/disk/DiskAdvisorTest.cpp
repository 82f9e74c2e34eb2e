#include "disk/DiskAdvisor.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

constexpr std::int64_t kGiB = 1073741824;

struct Store {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock;
};

double sampleTime(const QVariant& sample) { return sample.toList().value(0).toDouble(); }

} // namespace

TEST(DiskAdvisorTest, AtMostOneSampleEverySixHours) {
    Store s;
    const double start = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0;
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, 50 * kGiB);
    QVariantList h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].toList(), (QVariantList{start, 50.0}));

    s.clock.advance(21'599);
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, 40 * kGiB);
    EXPECT_EQ(DiskAdvisor::history(s.defaults).size(), 1);

    s.clock.advance(1);
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB / 2);
    h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 2) << "exactly 6 hours later";
    EXPECT_EQ(h[1].toList(), (QVariantList{start + 21'600, 0.5}));

    s.clock.advance(86'400);
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, std::nullopt);
    EXPECT_EQ(DiskAdvisor::history(s.defaults).size(), 2) << "an unreadable volume records nothing";
}

TEST(DiskAdvisorTest, KeepsTheLastSixty) {
    Store s;
    for (int i = 0; i < 61; ++i) {
        DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB);
        s.clock.advance(21'600);
    }
    const QVariantList h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 60);
    EXPECT_EQ(sampleTime(h[1]) - sampleTime(h[0]), 21'600);
    const double first = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0 - 61 * 21'600.0;
    EXPECT_EQ(sampleTime(h[0]), first + 21'600) << "the oldest one went";
}

TEST(DiskAdvisorTest, ForeignHistoryReadsEmptyAndIsReplaced) {
    const QVariant foreign[] = {QVariant("text"), QVariant(QVariantList{QVariantList{1.0, "x"}}),
                                QVariant(QVariantList{5.0})};
    for (const QVariant& stored : foreign) {
        Store s;
        s.defaults.setValue("diskFreeHistory", stored);
        EXPECT_TRUE(DiskAdvisor::history(s.defaults).isEmpty());
        DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB);
        EXPECT_EQ(DiskAdvisor::history(s.defaults).size(), 1);
    }
}

TEST(DiskAdvisorTest, OddLengthLastSampleDoesNotBlockANewOne) {
    Store s;
    const double now = double(s.clock.now().toMSecsSinceEpoch()) / 1000.0;
    s.defaults.setValue("diskFreeHistory", QVariantList{QVariantList{now, 1.0, 2.0}});
    DiskAdvisor::recordFreeSpace(s.defaults, s.clock, kGiB);
    const QVariantList h = DiskAdvisor::history(s.defaults);
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[0].toList().size(), 3) << "kept as it was";
}
