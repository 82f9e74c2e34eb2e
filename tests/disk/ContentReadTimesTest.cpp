#include "disk/SameContent.h"
#include "support/OldFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

// Comparing contents reads the files whole, but it is the app's reading, not the
// user's: a download untouched for 200 days stays as old as it was, so it still
// counts among the old downloads afterwards.
TEST(ContentReadTimes, ComparingContentLeavesAccessTimes) {
    test::TempDir dir;
    const QByteArray disc(3 * 1'048'576, 'd');
    const QStringList paths{dir.write("Downloads/disc.iso", disc), dir.write("Downloads/disc copy.iso", disc)};
    for (const QString& p : paths) ASSERT_TRUE(test::makeOld(p, 200)) << p.toStdString();
    const long long before = test::accessSeconds(paths[0]);

    ASSERT_TRUE(headTailFingerprint(paths[0]).has_value());
    ASSERT_EQ(sameContentGroups(paths), (QList<QList<qsizetype>>{{0, 1}}));
    for (const QString& p : paths) EXPECT_EQ(test::accessSeconds(p), before) << p.toStdString();
}
