/*
 * Checks that an app's bundle identifier is read from the top dictionary of its
 * Contents/Info.plist, and that none is given for a value that is no string, a binary list or a
 * missing app.
 */
#include "platform/linux/InfoPlistBundleInfo.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(InfoPlistBundleInfo, IdentifierOfTheTopDictionary) {
    test::TempDir dir;
    // The same key also stands in a nested dictionary, ahead of the real one. A reader that took
    // the first match at any depth would answer com.example.nested.
    dir.write("Safari.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleDocumentTypes</key>
	<array><dict><key>CFBundleIdentifier</key><string>com.example.nested</string></dict></array>
	<key>CFBundleExecutable</key>
	<string>Safari</string>
	<key>CFBundleIdentifier</key>
	<string>com.apple.Safari</string>
</dict>
</plist>
)");
    dir.write("Odd.app/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key><integer>7</integer></dict></plist>");
    dir.write("Binary.app/Contents/Info.plist", QByteArray("bplist00\xd1\x01\x02", 11));
    const InfoPlistBundleInfo info;
    EXPECT_EQ(info.identifier(dir.file("Safari.app")), "com.apple.Safari");
    EXPECT_EQ(info.identifier(dir.file("Odd.app")), std::nullopt);
    EXPECT_EQ(info.identifier(dir.file("Binary.app")), std::nullopt);
    EXPECT_EQ(info.identifier(dir.file("Missing.app")), std::nullopt);
}
