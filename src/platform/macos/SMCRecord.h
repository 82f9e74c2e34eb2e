#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace tavimo::smc {

// Commands of the SMC structure call.
constexpr std::uint8_t kReadKeyInfo = 9;  // answers the key's data size and type
constexpr std::uint8_t kReadBytes = 5;    // answers the key's value bytes
constexpr int kRecordSize = 80;

// The request and reply record of the SMC driver (multi-byte integers in native
// byte order). Fields this program does not use travel as zeros.
struct KeyData {
    std::uint32_t key = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0;
    std::uint8_t result = 0;  // 0 = success
    std::uint8_t command = 0;
    std::array<std::uint8_t, 32> bytes{};

    QByteArray encode() const;
    // None when the record is not 80 bytes long.
    static std::optional<KeyData> decode(const QByteArray& record);
};

// "TC0P" → 0x54433050: the first character ends up in the highest byte.
std::uint32_t keyCode(const QString& key);
// The reverse, for data-type codes: 0x73703738 → "sp78".
QString typeText(std::uint32_t code);
// A value's bytes decoded by its data type ("sp78", "fpe2", "flt ", "ui8 ", "ui16");
// none for another type or too few bytes.
std::optional<double> decodeValue(const QByteArray& bytes, const QString& type);

} // namespace tavimo::smc
