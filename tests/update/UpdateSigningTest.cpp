/*
 * Checks the chain of trust of an update from the bottom up: hex text to bytes, a seed to a key
 * pair, and a signature to the bytes of a manifest, then the facts read from an app tree.
 * Malformed input has to come back as an empty optional, false or a plain default. The key and
 * signature tests build on the hex decoding tested first. Fresh key pairs are used where a test
 * needs a maker and a stranger.
 */
#include "support/TempDir.h"
#include "support/UpdateKeys.h"
#include "update/AppBundle.h"
#include "update/SigningKey.h"
#include "update/UpdateSigning.h"
#include "update/Updater.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(UpdateSigning, HexDecodeTable) {
    struct Case {
        QString text;
        std::optional<QByteArray> bytes;
    };
    // The byte arrays carry explicit lengths because a zero byte would end a C string: without the
    // 2, "\xff\x00" would hold one byte and not two.
    const Case cases[] = {
        {QStringLiteral(" 0a 1B\n"), QByteArray("\x0a\x1b", 2)},
        {QStringLiteral("0A\t1b\r\n"), QByteArray("\x0a\x1b", 2)},
        {QStringLiteral("ff00"), QByteArray("\xff\x00", 2)},
        {QStringLiteral("abc"), std::nullopt},          // odd number of digits
        {QStringLiteral("0g"), std::nullopt},           // beyond f
        {QStringLiteral("0x12"), std::nullopt},         // no prefix
        {QStringLiteral("1\u00a02"), QByteArray("\x12", 1)},  // any Unicode white space
        {QStringLiteral("١٢"), std::nullopt},           // other digits are not hex
        {QString(), QByteArray()},
        {QStringLiteral(" \n "), QByteArray()},
    };
    // The optionals are compared whole, so refused text and text that decodes to no bytes stay two
    // different results.
    for (const Case& c : cases) EXPECT_EQ(hexDecode(c.text), c.bytes) << c.text.toStdString();
}

TEST(UpdateSigning, HexStringAndDigest) {
    EXPECT_EQ(hexString(QByteArray()), QString());
    // Each byte gives two digits, so 5 becomes "05" and the text can be decoded again; a bare "5"
    // would be an odd number of digits.
    EXPECT_EQ(hexString(QByteArray("\x05", 1)), QStringLiteral("05"));
    EXPECT_EQ(hexString(QByteArray("\x00\xab\xff", 3)), QStringLiteral("00abff"));
    EXPECT_EQ(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256Hex(QByteArray()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// The published test vectors: signing from the seed gives their signature, and the
// signature verifies only over their message with their key.
TEST(UpdateSigning, Rfc8032Vectors) {
    struct Vector {
        const char* seed;
        const char* publicKey;
        const char* message;
        const char* signature;
    };
    const Vector vectors[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    for (const Vector& v : vectors) {
        // The vectors are well-formed hex, so the decoded values are dereferenced without a check.
        // Text that hexDecode refuses would make this undefined behaviour, so a new vector has to
        // be valid.
        const QByteArray message = *hexDecode(QString::fromLatin1(v.message));
        const std::optional<SigningKey> key = SigningKey::fromSeed(*hexDecode(QString::fromLatin1(v.seed)));
        ASSERT_TRUE(key);
        EXPECT_EQ(hexString(key->publicKey()), QString::fromLatin1(v.publicKey));
        // Ed25519 signing uses no random input, so the same seed and message give the same
        // signature and it can be compared digit by digit.
        EXPECT_EQ(signUpdateManifest(message, *key), QString::fromLatin1(v.signature));
        EXPECT_TRUE(verifyUpdateSignature(message, QString::fromLatin1(v.signature), QString::fromLatin1(v.publicKey)));
        // One byte appended to the message is enough to make the signature fail.
        EXPECT_FALSE(verifyUpdateSignature(message + 'x', QString::fromLatin1(v.signature), QString::fromLatin1(v.publicKey)));
    }
    // Another vector's key does not verify this one's signature.
    EXPECT_FALSE(verifyUpdateSignature(QByteArray(), QString::fromLatin1(vectors[0].signature),
                                       QString::fromLatin1(vectors[1].publicKey)));
}

TEST(UpdateSigning, SignatureCoversTheExactBytes) {
    const test::UpdateKeys keys;
    const QByteArray manifest = "{\n  \"mac\": {\"version\": \"2.0\"}\n}\n";
    const QString signature = keys.sign(manifest);
    // An Ed25519 signature is 64 bytes, written as two digits each.
    EXPECT_EQ(signature.size(), 128);
    EXPECT_TRUE(verifyUpdateSignature(manifest, signature, keys.publicHex));
    // A trailing line break or spaces around the signature text do no harm.
    EXPECT_TRUE(verifyUpdateSignature(manifest, signature + u'\n', keys.publicHex));
    // Upper-case digits decode to the same bytes, so only the text of the signature changes here
    // and not its value.
    EXPECT_TRUE(verifyUpdateSignature(manifest, u' ' + signature.toUpper() + QStringLiteral("\r\n"), keys.publicHex));
    // The same content indented differently is other bytes.
    EXPECT_FALSE(verifyUpdateSignature("{\n    \"mac\": {\"version\": \"2.0\"}\n}\n", signature, keys.publicHex));
    // Dropping just the final line break fails too: white space is forgiven around the signature,
    // but not in the manifest it covers.
    EXPECT_FALSE(verifyUpdateSignature(manifest.chopped(1), signature, keys.publicHex));

    QString bad = signature;
    // The length stays 128, so it is the digit that is refused and not the size.
    bad[10] = u'z';
    EXPECT_FALSE(verifyUpdateSignature(manifest, bad, keys.publicHex));
    // 126 digits are valid hex but only 63 bytes, one short of a signature.
    EXPECT_FALSE(verifyUpdateSignature(manifest, signature.left(126), keys.publicHex));
    // Likewise 62 digits make a key of 31 bytes, where 32 are needed.
    EXPECT_FALSE(verifyUpdateSignature(manifest, signature, keys.publicHex.left(62)));
    EXPECT_FALSE(verifyUpdateSignature(manifest, signature, QStringLiteral("not a key")));
    // An all-zero key is not a valid point to verify with.
    EXPECT_FALSE(verifyUpdateSignature(manifest, signature, QString(64, u'0')));
}

TEST(UpdateSigning, SigningKeyFile) {
    const test::UpdateKeys maker;
    const test::UpdateKeys other;
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("update_signing_key"));
    // Writes the contents to the one key file and loads it again, always expecting the maker's
    // public key. Each call replaces what the call before it left there.
    auto load = [&](const QByteArray& contents) {
        dir.write(QStringLiteral("update_signing_key"), contents);
        return Updater::loadSigningKey(path, maker.publicHex);
    };

    // The seed is 64 digits, and the line break that an editor or echo leaves at the end is
    // accepted.
    const std::optional<SigningKey> key = load(maker.seedHex.toLatin1() + '\n');
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey(), maker.key.publicKey());
    EXPECT_TRUE(load(maker.seedHex.toUpper().toLatin1()));

    EXPECT_FALSE(load(maker.seedHex.left(62).toLatin1()));               // 31 bytes
    EXPECT_FALSE(load(maker.seedHex.toLatin1() + "ab"));                 // 33 bytes
    EXPECT_FALSE(load(other.seedHex.toLatin1()));                        // a valid key, not the maker's
    EXPECT_FALSE(load("not hex at all"));
    EXPECT_FALSE(load(QByteArray()));

    // The file has to go first, both to test a missing key and because mkpath could not make a
    // folder under a name that is taken.
    QFile::remove(path);
    EXPECT_FALSE(Updater::loadSigningKey(path, maker.publicHex));
    // A folder where the file should be cannot be read as one.
    QDir().mkpath(path);
    EXPECT_FALSE(Updater::loadSigningKey(path, maker.publicHex));
}

TEST(AppBundleInfo, BuildNumberRules) {
    // Text that is not wholly a number gives 0, never the digits read so far: "12a" is 0 and not
    // 12. The largest 64-bit value is kept, and one more gives 0 where wrapping would make it
    // negative.
    const std::pair<QString, qint64> cases[] = {
        {QStringLiteral("42"), 42},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("-3"), -3},
        {QStringLiteral("007"), 7},
        {QStringLiteral("9223372036854775807"), 9223372036854775807LL},
        {QStringLiteral("9223372036854775808"), 0},  // beyond 64 bits
        {QStringLiteral("12a"), 0},
        {QStringLiteral(" 12"), 0},
        {QStringLiteral("1.5"), 0},
        {QStringLiteral("+"), 0},
        {QStringLiteral("+-5"), 0},
        {QString(), 0},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(AppBundle::parseBuildNumber(text), number) << text.toStdString();
}

TEST(AppBundleInfo, InfoFileFacts) {
    test::TempDir dir;
    struct Case {
        QByteArray info;
        QString version;
        qint64 build;
        bool isPublic;
    };
    // Values count only in their expected JSON type. The number 2.4 is no version and the number
    // 118 no build, as both have to be text, while the public flag has to be a real boolean, so
    // the text "true" leaves it false.
    const Case cases[] = {
        {R"({"CFBundleShortVersionString": "2.4", "CFBundleVersion": "118", "TavimoPublicBuild": true})",
         QStringLiteral("2.4"), 118, true},
        {R"({"CFBundleVersion": "118x", "TavimoPublicBuild": "true"})", QStringLiteral("?"), 0, false},
        {R"({"CFBundleShortVersionString": 2.4, "CFBundleVersion": 118, "TavimoPublicBuild": false})",
         QStringLiteral("?"), 0, false},
        {"not json", QStringLiteral("?"), 0, false},
    };
    for (const Case& c : cases) {
        // The file is rewritten before a new AppBundle is made, so no case can see the facts of
        // the one before.
        dir.write(QStringLiteral("Tavimo+.app/Info.json"), c.info);
        const AppBundle bundle(dir.file(QStringLiteral("Tavimo+.app")));
        EXPECT_EQ(bundle.shortVersion(), c.version) << c.info.toStdString();
        EXPECT_EQ(bundle.buildNumber(), c.build) << c.info.toStdString();
        EXPECT_EQ(bundle.isPublicBuild(), c.isPublic) << c.info.toStdString();
    }
    // A bundle without a tree answers with the same defaults as one whose information cannot be
    // read.
    const AppBundle none{QString()};
    EXPECT_EQ(none.shortVersion(), QStringLiteral("?"));
    EXPECT_EQ(none.buildNumber(), 0);

    // Only a launcher in the bin folder of a ".app" folder runs from a tree.
    EXPECT_EQ(AppBundle::treeAround(QStringLiteral("/opt/Tavimo+.app/bin")), QStringLiteral("/opt/Tavimo+.app"));
    // The first of these paths has neither part; the next has the bin folder, but its parent lacks
    // the ".app" ending.
    EXPECT_EQ(AppBundle::treeAround(QStringLiteral("/home/me/build/src")), QString());
    EXPECT_EQ(AppBundle::treeAround(QStringLiteral("/opt/Tavimo/bin")), QString());
}
