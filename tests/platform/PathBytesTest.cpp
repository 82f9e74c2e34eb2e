#include "platform/FolderReader.h"
#include "platform/PathBytes.h"
#include "support/TempDir.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Bytes no UTF-8 decoder accepts, each kept as itself: a Latin-1 "é", a lone
// continuation byte, a truncated sequence, an overlong "/", an encoded surrogate, a
// code point above U+10FFFF and bytes that never occur in UTF-8.
TEST(PathBytes, EveryNameTurnsBackIntoItsOwnBytes) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain.txt", u"plain.txt"_qs},
        {"caf\xc3\xa9 \xf0\x9f\x9a\x80.txt", u"café 🚀.txt"_qs},
        {"caf\xe9.txt", u"caf\xdce9.txt"_qs},
        {"\x80start", u"\xdc80start"_qs},
        {"cut\xe2\x82", u"cut\xdce2\xdc82"_qs},
        {"over\xc0\xaflong", u"over\xdcc0\xdcaflong"_qs},
        {"half\xed\xa0\x80", u"half\xdced\xdca0\xdc80"_qs},
        {"big\xf4\x90\x80\x80", u"big\xdcf4\xdc90\xdc80\xdc80"_qs},
        {"\xfe\xff", u"\xdcfe\xdcff"_qs},
        // U+10080: a valid pair whose second half lies in the kept range.
        {"\xf0\x90\x82\x80\xe9", QString::fromUtf8("\xf0\x90\x82\x80") + QChar(0xdce9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        EXPECT_EQ(pathFromBytes(c.bytes), c.text);
        EXPECT_EQ(pathBytes(pathFromBytes(c.bytes)), c.bytes);
    }
}

TEST(PathBytes, FileUrlsEncodeEachByte) {
    const struct {
        QByteArray bytes;
        const char* url;
    } cases[] = {
        {"/tmp/caf\xe9.txt", "file:///tmp/caf%E9.txt"},
        {"/tmp/caf\xc3\xa9 #1?.txt", "file:///tmp/caf%C3%A9%20%231%3F.txt"},
        {"/tmp/100%", "file:///tmp/100%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileUrl(pathFromBytes(c.bytes)).toEncoded(), c.url);
}

TEST(PathBytes, AFolderListingKeepsTheBytesOfItsNames) {
    test::TempDir d;
    ASSERT_TRUE(d.writeBytes("top/caf\xe9.txt", "x"));
    ASSERT_TRUE(d.writeBytes("top/caf\xc3\xa9.txt", "y"));
    QList<QByteArray> names;
    ASSERT_TRUE(FolderReader::system().list(d.file("top"), [&](const FolderReader::Entry& e) {
        names << pathBytes(e.name);
        EXPECT_EQ(e.fileSize, 1) << "the entry's facts were read by its own name";
        return true;
    }));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, QList<QByteArray>({"caf\xc3\xa9.txt", "caf\xe9.txt"}))
        << "two names that read alike stay two files";
}

} // namespace
