/*
 * Checks the reading of property lists and of the APFS container list built on it. Bodies are
 * wrapped into a complete XML property list, parsed, and compared as short text lines or as typed
 * values. The parser of containers is lenient about single fields, which then read as missing, but
 * gives no result at all when the overall shape is wrong.
 */
#include "platform/macos/DiskutilApfsContainers.h"
#include "platform/macos/PropertyList.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The closing tag is added whatever the body holds, so a body that is cut short gives XML whose
// tags do not match.
QByteArray plist(const QByteArray& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)" + body + "</plist>\n";
}

// One line per container: its ceiling, then each volume's roles and figure.
QStringList described(const std::optional<QList<ApfsContainers::Container>>& containers) {
    // The word "none" stands for no result, which keeps it apart from a result with an empty list
    // of containers: that gives no lines.
    if (!containers) return {"none"};
    QStringList out;
    for (const auto& c : *containers) {
        QString line = c.capacityCeiling ? QString::number(*c.capacityCeiling) : QString("-");
        for (const auto& v : c.volumes)
            line += " [" + v.roles.join(',') + "]" + (v.capacityInUse ? QString::number(*v.capacityInUse) : "-");
        out << line;
    }
    return out;
}

TEST(DiskutilApfsContainers, ParsesOnlyWhatHasTheExpectedShape) {
    // In the first case the real 1000.0 becomes the ceiling 1000. The second volume mixes text and
    // a number in its roles and has no figure, so it reads "[]-"; the third has text where a list
    // and a number belong, and reads the same.
    const struct {
        const char* name;
        QByteArray body;
        // One line per container that is kept. In the second case one of three comes through, as a
        // lone dash: it has no ceiling and no volumes.
        QStringList expected;
    } cases[] = {
        {"figures as integers or reals; roles that are not all text read as none",
         R"(<dict><key>Containers</key><array><dict>
              <key>CapacityCeiling</key><real>1000.0</real>
              <key>Volumes</key><array>
                <dict><key>Roles</key><array><string>System</string></array><key>CapacityInUse</key><integer>7</integer></dict>
                <dict><key>Roles</key><array><string>Data</string><integer>1</integer></array></dict>
                <dict><key>Roles</key><string>Data</string><key>CapacityInUse</key><string>9</string></dict>
              </array></dict></array></dict>)",
         {"1000 [System]7 []- []-"}},
        {"a container whose volumes are not a list of dictionaries is passed over",
         R"(<dict><key>Containers</key><array>
              <dict><key>Volumes</key><array><string>x</string></array></dict>
              <dict><key>Volumes</key><array/></dict>
              <dict/>
            </array></dict>)",
         {"-"}},
        {"containers holding something else", R"(<dict><key>Containers</key><array><dict/><true/></array></dict>)",
         {"none"}},
        {"no containers", R"(<dict><key>Other</key><array/></dict>)", {"none"}},
        {"top level is a list", R"(<array><dict/></array>)", {"none"}},
        {"a key without a value", R"(<dict><key>Containers</key></dict>)", {"none"}},
        {"cut short", R"(<dict><key>Containers</key><array><dict>)", {"none"}},
        {"a number that is not one", R"(<dict><key>Containers</key><integer>12x</integer></dict>)", {"none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(described(DiskutilApfsContainers::parse(plist(c.body))), c.expected);
    }
    // The start of a binary property list. This reader takes the XML form, so such data gives no
    // result.
    EXPECT_EQ(described(DiskutilApfsContainers::parse("bplist00\x01\x02")), QStringList{"none"});
}

TEST(PropertyList, ReadsEveryValueKind) {
    const std::optional<QVariant> v = parsePropertyList(plist(
        R"(<dict><key>s</key><string>a &amp; b</string><key>i</key><integer>-42</integer><key>r</key><real>2.5</real>
             <key>t</key><true/><key>f</key><false/><key>d</key><data>aGk=</data>
             <key>when</key><date>2024-05-01T10:00:00Z</date><key>l</key><array><integer>1</integer></array></dict>)"));
    ASSERT_TRUE(v);
    const QVariantMap m = v->toMap();
    EXPECT_EQ(m["s"], QVariant(QString("a & b")));
    // Integers are expected as 64-bit values, and the minus sign is kept.
    EXPECT_EQ(m["i"], QVariant(qint64(-42)));
    EXPECT_EQ(m["r"], QVariant(2.5));
    EXPECT_EQ(m["t"], QVariant(true));
    EXPECT_EQ(m["f"], QVariant(false));
    // The data element holds base64 text, and aGk= decodes to the two bytes "hi".
    EXPECT_EQ(m["d"], QVariant(QByteArray("hi")));
    // The date is in UTC: midnight of that day is 1714521600, and ten hours add 36000. Comparing
    // seconds keeps the local time zone out of it.
    EXPECT_EQ(m["when"].toDateTime().toSecsSinceEpoch(), 1714557600);
    EXPECT_EQ(m["l"], QVariant(QVariantList{qint64(1)}));
    EXPECT_FALSE(parsePropertyList(plist("<string>a</string><string>b</string>"))) << "one value only";
}

} // namespace
