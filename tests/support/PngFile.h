#pragma once

#include <QByteArray>

#include <zlib.h>

#include <functional>
#include <initializer_list>

// PNG files built chunk by chunk, so a test or a bench can make a small picture that
// carries what a real file may (comments, profiles, a transparent colour, damage).
namespace tavimo::test::png {

inline void appendUint32(QByteArray& out, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// One PNG chunk: its length, type, data and check sum.
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk;
    appendUint32(chunk, quint32(data.size()));
    chunk += body;
    appendUint32(chunk, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return chunk;
}

inline QByteArray zlibStream(const QByteArray& data) { return qCompress(data, 9).mid(4); }

// A PNG whose rows are all `row` (its filter byte first), with `chunks` between the
// header and the pixels.
inline QByteArray pngFile(int width, int height, int depth, int colourType, const QByteArray& row, const QByteArray& chunks = {}) {
    QByteArray header;
    appendUint32(header, quint32(width));
    appendUint32(header, quint32(height));
    header += char(depth);
    header += char(colourType);
    header += QByteArray(3, '\0');  // deflate, adaptive filters, not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + chunks +
           pngChunk("IDAT", zlibStream(row.repeated(height))) + pngChunk("IEND", {});
}

// A row of `width` pixels of `channels`, each channel in `depth` bits.
inline QByteArray pngRow(int width, std::initializer_list<int> channels, int depth = 8) {
    QByteArray pixel;
    for (const int c : channels) {
        if (depth == 16) pixel += char(c * 257 >> 8);
        pixel += char(c * (depth == 16 ? 257 : 1));
    }
    return QByteArray(1, '\0') + pixel.repeated(width);
}

inline QByteArray uint16s(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) {
        out += char(v >> 8);
        out += char(v);
    }
    return out;
}

// An 8 × 8 picture of the colour (143, 64, 32) that carries `count` chunks, `chunk(i)`,
// between its header and its pixels.
inline QByteArray rustPictureWith(const std::function<QByteArray(int)>& chunk, int count = 50) {
    QByteArray chunks;
    for (int i = 0; i < count; ++i) chunks += chunk(i);
    return pngFile(8, 8, 8, 2, pngRow(8, {143, 64, 32}), chunks);
}

// That picture with 50 compressed comments, each inflating to 7.9 MB of text: some
// 386 KB of file.
inline QByteArray commentPicture() {
    const QByteArray text = zlibStream(QByteArray(7900000, 'a'));
    return rustPictureWith([&](int i) { return pngChunk("zTXt", "Comment" + QByteArray::number(i) + QByteArray(2, '\0') + text); });
}

} // namespace tavimo::test::png
