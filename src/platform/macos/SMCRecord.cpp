/*
 * Converts KeyData to and from the fixed-size driver record, and raw value bytes to numbers.
 * encode and decode share one set of offsets, so a field written by one is found by the other. The
 * record's own integers are copied in native byte order, while decodeValue picks the byte order by
 * data type. typeText gives a type code the textual form that decodeValue compares.
 */
#include "platform/macos/SMCRecord.h"

#include <cstring>

namespace tavimo::smc {

namespace {
// Offsets of the fields in the 80-byte record.
constexpr int kKeyAt = 0;
constexpr int kDataSizeAt = 28;
constexpr int kDataTypeAt = 32;
constexpr int kResultAt = 40;
constexpr int kCommandAt = 42;
// The 32 value bytes fill the record exactly to its end: 48 + 32 = 80.
constexpr int kBytesAt = 48;

std::uint16_t bigEndian16(const QByteArray& b) {
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise spread its
    // sign over the higher bits. 0x01 0xF4 gives 500.
    return std::uint16_t((std::uint8_t(b[0]) << 8) | std::uint8_t(b[1]));
}
} // namespace

QByteArray KeyData::encode() const {
    // Starting from zeros keeps the gaps between the fields defined.
    QByteArray out(kRecordSize, '\0');
    std::memcpy(out.data() + kKeyAt, &key, 4);
    std::memcpy(out.data() + kDataSizeAt, &dataSize, 4);
    std::memcpy(out.data() + kDataTypeAt, &dataType, 4);
    out[kResultAt] = char(result);
    out[kCommandAt] = char(command);
    std::memcpy(out.data() + kBytesAt, bytes.data(), bytes.size());
    return out;
}

std::optional<KeyData> KeyData::decode(const QByteArray& record) {
    // The copies below read at fixed offsets, so this check is what keeps them inside the record.
    if (record.size() != kRecordSize) return std::nullopt;
    KeyData d;
    std::memcpy(&d.key, record.constData() + kKeyAt, 4);
    std::memcpy(&d.dataSize, record.constData() + kDataSizeAt, 4);
    std::memcpy(&d.dataType, record.constData() + kDataTypeAt, 4);
    d.result = std::uint8_t(record[kResultAt]);
    d.command = std::uint8_t(record[kCommandAt]);
    std::memcpy(d.bytes.data(), record.constData() + kBytesAt, d.bytes.size());
    return d;
}

std::uint32_t keyCode(const QString& key) {
    std::uint32_t code = 0;
    // Each byte pushes the earlier ones up by eight bits, so a fifth byte would push the first one
    // out.
    for (const char byte : key.toUtf8()) code = (code << 8) | std::uint8_t(byte);
    return code;
}

QString typeText(std::uint32_t code) {
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    // The explicit length keeps all four characters, including the trailing space that decodeValue
    // expects in "ui8 " and "flt ".
    return QString::fromUtf8(bytes, 4);
}

std::optional<double> decodeValue(const QByteArray& bytes, const QString& type) {
    const auto need = [&](int n) { return bytes.size() >= n; };
    // Signed, with eight fraction bits: 0x2A80 is 10880, and 10880 / 256 = 42.5. Through the int16
    // cast 0xFF00 becomes -256 and gives -1.
    if (type == QLatin1String("sp78") && need(2))
        return double(std::int16_t(bigEndian16(bytes))) / 256.0;
    // Unsigned, with two fraction bits: 0x1F40 is 8000 and gives 2000.
    if (type == QLatin1String("fpe2") && need(2)) return double(bigEndian16(bytes)) / 4.0;
    if (type == QLatin1String("flt ") && need(4)) {
        // Stored little-endian, as the controller's host reads it.
        const std::uint32_t bits = std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8
            | std::uint32_t(std::uint8_t(bytes[2])) << 16 | std::uint32_t(std::uint8_t(bytes[3])) << 24;
        float f;
        // Copies the bit pattern; an assignment would convert the integer's value instead.
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    if (type == QLatin1String("ui8 ") && need(1)) return double(std::uint8_t(bytes[0]));
    if (type == QLatin1String("ui16") && need(2)) return double(bigEndian16(bytes));
    return std::nullopt;
}

} // namespace tavimo::smc
