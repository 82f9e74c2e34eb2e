/*
 * Feeds sample output of codesign to codesign::parseDetails and compares the whole CodeSignature
 * it returns. The parser works on lines of the form key=value: the last Identifier and
 * TeamIdentifier count, but the first Authority, which names the signer itself rather than the
 * certificates above it. Error text gives no values, except that an unsigned program is reported
 * as such.
 */
#include "platform/macos/CodesignDetails.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// `codesign -dv --verbose=2` of a system app, as it prints it to standard error.
const char* systemApp = R"(Executable=/Applications/Safari.app/Contents/MacOS/Safari
Identifier=com.apple.Safari
Format=app bundle with Mach-O universal (x86_64 arm64e)
CodeDirectory v=20400 size=1874 flags=0x2000(library-validation) hashes=47+7 location=embedded
Platform identifier=15
Signature size=4442
Authority=Software Signing
Authority=Apple Code Signing Certification Authority
Authority=Apple Root CA
Signed Time=Nov 9, 2024 at 06:14:21
Info.plist entries=40
TeamIdentifier=not set
Sealed Resources version=2 rules=13 files=3297
Internal requirements count=1 size=64
)";

// The team stands both in the first Authority and in TeamIdentifier; the expected team is the bare
// value of the latter.
const char* developerApp = R"(Executable=/Applications/Firefox.app/Contents/MacOS/firefox
Identifier=org.mozilla.firefox
Format=app bundle with Mach-O universal (x86_64 arm64)
CodeDirectory v=20500 size=1092 flags=0x10000(runtime) hashes=23+7 location=embedded
Signature size=9042
Authority=Developer ID Application: Mozilla Corporation (43AQ936H96)
Authority=Developer ID Certification Authority
Authority=Apple Root CA
Timestamp=Jan 14, 2025 at 17:02:44
Info.plist entries=27
TeamIdentifier=43AQ936H96
Runtime Version=13.0.0
Sealed Resources version=2 rules=13 files=54
Internal requirements count=1 size=196
)";

} // namespace

TEST(CodesignDetails, ReadsIdentifierTeamAndTheFirstAuthority) {
    struct Case {
        const char* name;
        QString output;
        // Identifier, team and signer, in that order. A missing value (nullopt) differs from a
        // present but empty one (QString()), and the comparison tells them apart.
        CodeSignature expected;
    };
    // "not set" counts as no team and also clears an earlier one: AAA followed by "not set" ends
    // as nullopt.
    const std::vector<Case> cases{
        {"system app without team", systemApp,
         {QStringLiteral("com.apple.Safari"), std::nullopt, QStringLiteral("Software Signing")}},
        {"developer app", developerApp,
         {QStringLiteral("org.mozilla.firefox"), QStringLiteral("43AQ936H96"),
          QStringLiteral("Developer ID Application: Mozilla Corporation (43AQ936H96)")}},
        {"unsigned program", "/usr/local/bin/tool: code object is not signed at all\n",
         {std::nullopt, std::nullopt, QStringLiteral("Not signed")}},
        {"unreadable path", "/gone/app: No such file or directory\n", {}},
        {"later lines replace earlier ones, blank lines skipped",
         "Identifier=first\n\n\nIdentifier=second\nTeamIdentifier=AAA\nTeamIdentifier=not set\n",
         {QStringLiteral("second"), std::nullopt, std::nullopt}},
        {"empty values", "Identifier=\nTeamIdentifier=\nAuthority=\n", {QString(), QString(), QString()}},
        {"no output", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(codesign::parseDetails(c.output), c.expected) << c.name;
}
