/*
 * Checks how sensor values are read from the SMC and decoded, using a fake driver in place of the
 * hardware. A read takes two requests: the first asks for a key's size and type, the second for
 * its bytes, which are then decoded by that type. The fake answers both from a table filled before
 * the driver is handed over.
 */
#include "platform/macos/AppleSMC.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tavimo;
using macos::AppleSMC;

namespace {

// A driver that answers from a table of keys: the info command gives the size and
// type, the read command the bytes. Records every key whose bytes are read.
class FakeSMCDriver final : public SMCDriver {
public:
    struct Value {
        QString type;
        QByteArray bytes;
        std::uint32_t reportedSize = 0;  // 0 = the byte count
    };
    QHash<QString, Value> keys;
    // Borrowed, not owned: the list has to outlive the driver. Null turns logging off.
    QStringList* readLog = nullptr;

    std::optional<QByteArray> call(const QByteArray& request) override {
        const auto in = smc::KeyData::decode(request);
        if (!in) return std::nullopt;
        const QString key = smc::typeText(in->key);
        // The answer starts as a copy of the request, so whatever is not set below goes back
        // unchanged.
        smc::KeyData out = *in;
        const auto it = keys.constFind(key);
        if (it == keys.constEnd()) {
            // A missing key is still a complete answer, with the failure in its result byte.
            // nullopt is kept for a request that cannot be decoded.
            out.result = 132;  // key not found
            return out.encode();
        }
        if (in->command == smc::kReadKeyInfo) {
            out.dataSize = it->reportedSize ? it->reportedSize : std::uint32_t(it->bytes.size());
            out.dataType = smc::keyCode(it->type);
        } else if (in->command == smc::kReadBytes) {
            if (readLog) *readLog << key;
            // The answer has room for 32 bytes, so anything longer is cut off.
            for (int i = 0; i < it->bytes.size() && i < 32; ++i) out.bytes[std::size_t(i)] = std::uint8_t(it->bytes[i]);
        }
        return out.encode();
    }
};

QByteArray bigEndian16(std::uint16_t v) { return QByteArray().append(char(v >> 8)).append(char(v & 0xff)); }

// A temperature as "sp78" (signed 8.8 fixed point, big-endian).
FakeSMCDriver::Value sp78(double celsius) {
    // Going through a signed 16-bit value keeps negative temperatures in two's complement. 42.5 *
    // 256 is 10880, stored as the bytes 2A 80.
    return {QStringLiteral("sp78"), bigEndian16(std::uint16_t(std::int16_t(celsius * 256)))};
}

// A fan speed as "fpe2" (unsigned 14.2 fixed point, big-endian).
FakeSMCDriver::Value fpe2(double rpm) { return {QStringLiteral("fpe2"), bigEndian16(std::uint16_t(rpm * 4))}; }

} // namespace

// The size 33 case holds the valid bytes for 42.5, so it can fail only because of its reported
// size. Size 32 is the largest accepted, and "ui8 " then uses just the first byte. The blank
// belongs to the four-character type code.
TEST(AppleSMCTest, ReadKeyDecodesByTheReportedTypeAndRejectsBadSizes) {
    struct Case {
        const char* what;
        FakeSMCDriver::Value value;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"sp78", sp78(42.5), 42.5},
        {"fpe2", fpe2(1200), 1200},
        {"size 0", {QStringLiteral("sp78"), QByteArray(), 0}, std::nullopt},
        {"size 33", {QStringLiteral("sp78"), QByteArray("\x2A\x80", 2), 33}, std::nullopt},
        {"size 32 decodes its first bytes", {QStringLiteral("ui8 "), QByteArray("\x07", 1), 32}, 7},
        {"unknown type", {QStringLiteral("ch8*"), QByteArray("ab", 2), 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto driver = std::make_unique<FakeSMCDriver>();
        driver->keys.insert(QStringLiteral("TC0P"), c.value);
        // The reader takes ownership of the driver, so its table must be filled before this line.
        auto smc = AppleSMC::create(std::move(driver));
        ASSERT_NE(smc, nullptr);
        EXPECT_EQ(smc->readKey(QStringLiteral("TC0P")), c.expected) << c.what;
        EXPECT_EQ(smc->readKey(QStringLiteral("TC0D")), std::nullopt) << "missing key: result byte not 0";
    }
    // Without a driver there is no reader at all, so callers check for null once, at creation.
    EXPECT_EQ(AppleSMC::create(nullptr), nullptr);
}

TEST(AppleSMCTest, AMissingKeyIsNeverReadPastItsInfo) {
    QStringList reads;
    auto driver = std::make_unique<FakeSMCDriver>();
    // The list is declared before the reader and so is destroyed after it, which keeps this
    // pointer valid.
    driver->readLog = &reads;
    driver->keys.insert(QStringLiteral("Tp09"), sp78(40));
    auto smc = AppleSMC::create(std::move(driver));
    smc->readKey(QStringLiteral("Tp0T"));
    smc->readKey(QStringLiteral("Tp09"));
    EXPECT_EQ(reads, QStringList{"Tp09"});
}
