/*
 * Checks the conversion of SMC values, the packing of four-character codes and the 80-byte record
 * that carries them. The layout test encodes a record, looks at fixed offsets, then alters one
 * byte and decodes it again, so both directions are held to the same layout.
 */
#include "platform/macos/SMCRecord.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavimo;

TEST(SMCRecordTest, DecodeTable) {
    float f = 61.25f;
    QByteArray little(4, '\0');
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Builds the bytes lowest first whatever the host's own order: 61.25 has the bits 0x42750000
    // and becomes 00 00 75 42.
    for (int i = 0; i < 4; ++i) little[i] = char((bits >> (8 * i)) & 0xff);

    struct Case {
        const char* type;
        QByteArray bytes;
        std::optional<double> expected;
    };
    // Worked values: sp78 divides by 256, so 0x2A80 = 10880 gives 42.5; fpe2 divides by 4, so
    // 0x1F40 = 8000 gives 2000. Input that is too short gives nothing, as does "flt" without its
    // trailing space.
    const Case cases[] = {
        {"sp78", QByteArray("\x2A\x80", 2), 42.5},
        {"sp78", QByteArray("\xFF\x00", 2), -1.0},
        {"sp78", QByteArray("\x2A", 1), std::nullopt},
        {"fpe2", QByteArray("\x1F\x40", 2), 2000},
        {"fpe2", QByteArray("\xFF\xFF", 2), 16383.75},
        {"flt ", little, 61.25},
        {"flt ", little.left(3), std::nullopt},
        {"ui8 ", QByteArray("\xC8", 1), 200},
        {"ui8 ", QByteArray(), std::nullopt},
        {"ui16", QByteArray("\x01\x02", 2), 258},
        {"ui32", QByteArray("\0\0\0\1", 4), std::nullopt},
        {"flt", little, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smc::decodeValue(c.bytes, QString::fromLatin1(c.type)), c.expected) << c.type << " " << c.bytes.toHex().data();
}

TEST(SMCRecordTest, KeyCodesPackFirstByteHighest) {
    EXPECT_EQ(smc::keyCode("TC0P"), 0x54433050u);
    EXPECT_EQ(smc::keyCode("F0Ac"), 0x46304163u);
    EXPECT_EQ(smc::typeText(0x73703738u), "sp78");
    EXPECT_EQ(smc::typeText(smc::keyCode("flt ")), "flt ");
}

TEST(SMCRecordTest, RecordLayout) {
    smc::KeyData d;
    d.key = smc::keyCode("TC0P");
    d.dataSize = 2;
    d.dataType = smc::keyCode("sp78");
    d.command = smc::kReadBytes;
    d.bytes[0] = 0x2A;
    d.bytes[31] = 0x7F;
    const QByteArray wire = d.encode();
    ASSERT_EQ(wire.size(), 80);
    std::uint32_t key, size, type;
    std::memcpy(&key, wire.constData() + 0, 4);
    std::memcpy(&size, wire.constData() + 28, 4);
    std::memcpy(&type, wire.constData() + 32, 4);
    EXPECT_EQ(key, 0x54433050u);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(type, smc::keyCode("sp78"));
    EXPECT_EQ(wire[42], char(5));
    EXPECT_EQ(wire[48], char(0x2A));
    EXPECT_EQ(wire[79], char(0x7F));
    EXPECT_EQ(wire.mid(4, 24), QByteArray(24, '\0')) << "version, padding and power-limit data travel as zeros";

    QByteArray reply = wire;
    // 132 does not fit a signed byte; read as one it would come back as -124.
    reply[40] = char(132);
    const auto back = smc::KeyData::decode(reply);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->result, 132);
    EXPECT_EQ(back->key, d.key);
    EXPECT_EQ(back->bytes, d.bytes);
    // One byte short of 80 is refused.
    EXPECT_FALSE(smc::KeyData::decode(wire.left(79)).has_value());
}
