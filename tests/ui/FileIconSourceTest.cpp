#include "support/OldFile.h"
#include "support/TempDir.h"
#include "ui/disk/FileIconProvider.h"

#include <gtest/gtest.h>

using namespace tavimo;

// The big-file list picks each row's icon by the file's name. A name that fits
// several types (".iso": a CD image and half a dozen console images) must not make
// the list read the file: a read on the window's thread would mark a download
// untouched for 200 days as opened now.
TEST(FileIconSource, ANameOfSeveralTypesLeavesTheFileUnread) {
    test::TempDir dir;
    const QString disc = dir.write("Downloads/disc.iso", QByteArray(64 * 1024, '\0'));
    ASSERT_TRUE(test::makeOld(disc, 200));
    const long long before = test::accessSeconds(disc);

    EXPECT_EQ(FileIconProvider::sourceFor(disc), "image://fileicon/application/x-cd-image");
    EXPECT_EQ(test::accessSeconds(disc), before);
}
