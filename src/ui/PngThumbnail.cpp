#include "ui/PngThumbnail.h"

#include <QColorSpace>
#include <QFile>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace tavimo {

namespace {

struct Png {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    ~Png() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

// Per thumbnail pixel: the alpha-weighted red, green and blue, the alpha, the count.
struct Cells {
    int width = 0;
    int height = 0;
    std::vector<int> ofColumn;
    std::vector<quint64> sums;
    std::vector<png_byte> row;
};

// A damaged file is no picture; libpng's warnings are not the user's concern.
void ignoreWarning(png_structp, png_const_charp) {}

// libpng reports an error by a long jump to the setjmp of the call that failed, so each
// of these functions runs its libpng calls under a setjmp of its own, in a frame that
// holds nothing with a destructor.
bool readHeader(Png& p) {
    if (setjmp(png_jmpbuf(p.png))) return false;
    png_init_io(p.png, p.file);
    png_set_sig_bytes(p.png, 8);
    png_read_info(p.png, p.info);
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(p.png, p.info, &p.width, &p.height, &depth, &colourType, &interlace, nullptr, nullptr);
    p.interlaced = interlace == PNG_INTERLACE_ADAM7;
    // Every pixel kind as 8-bit red, green, blue and alpha: a colour table's entries, grey
    // levels of any depth, a transparent colour as alpha.
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_gray_to_rgb(p.png);
    png_set_add_alpha(p.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(p.png, p.info);
    return png_get_rowbytes(p.png, p.info) == png_size_t(p.width) * 4;
}

// Reads every row (an interlaced picture pass by pass, each pixel put where it belongs)
// into the cells it falls in.
bool readRows(Png& p, Cells& cells) {
    if (setjmp(png_jmpbuf(p.png))) return false;
    const int passes = p.interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
    png_byte* row = cells.row.data();
    quint64* sums = cells.sums.data();
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 rows = p.interlaced ? PNG_PASS_ROWS(p.height, pass) : p.height;
        const png_uint_32 columns = p.interlaced ? PNG_PASS_COLS(p.width, pass) : p.width;
        // libpng skips the passes that hold no pixel.
        if (rows == 0 || columns == 0) continue;
        for (png_uint_32 j = 0; j < rows; ++j) {
            png_read_row(p.png, row, nullptr);
            const png_uint_32 y = p.interlaced ? PNG_ROW_FROM_PASS_ROW(j, pass) : j;
            quint64* line = sums + size_t(quint64(y) * quint64(cells.height) / p.height) * size_t(cells.width) * 5;
            for (png_uint_32 i = 0; i < columns; ++i) {
                const png_uint_32 x = p.interlaced ? PNG_COL_FROM_PASS_COL(i, pass) : i;
                const png_byte* pixel = row + size_t(i) * 4;
                quint64* cell = line + size_t(cells.ofColumn[x]) * 5;
                const unsigned alpha = pixel[3];
                cell[0] += pixel[0] * alpha;
                cell[1] += pixel[1] * alpha;
                cell[2] += pixel[2] * alpha;
                cell[3] += alpha;
                cell[4] += 1;
            }
        }
    }
    return true;
}

// The colour space the picture's chunks name, as Qt's own PNG reader takes it: an
// embedded profile, else the sRGB mark, else a gamma over sRGB's primaries.
QColorSpace colourSpaceOf(const Png& p) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(p.png, p.info, &name, &compression, &profile, &length) && profile)
        return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
    if (png_get_valid(p.png, p.info, PNG_INFO_sRGB)) return QColorSpace(QColorSpace::SRgb);
    double gamma = 0;
    if (png_get_gAMA(p.png, p.info, &gamma) && gamma > 0)
        return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma));
    return {};
}

} // namespace

std::optional<QImage> pngThumbnail(const QString& path, int maxSide) {
    Png p;
    p.file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!p.file) return std::nullopt;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, p.file) != sizeof signature || png_sig_cmp(signature, 0, sizeof signature))
        return std::nullopt;
    p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!p.png) return std::nullopt;
    p.info = png_create_info_struct(p.png);
    if (!p.info || !readHeader(p) || p.width == 0 || p.height == 0) return std::nullopt;
    // A few kilobytes can name a picture of a million rows of a million pixels: beyond the
    // largest screens' pictures many times over, it is no desktop picture to wait for.
    constexpr quint64 kMostPixels = quint64(16384) * 16384;
    if (quint64(p.width) * p.height > kMostPixels) return std::nullopt;

    QSize size(int(p.width), int(p.height));
    if (size.width() > maxSide || size.height() > maxSide) size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    Cells cells;
    cells.width = std::max(1, size.width());
    cells.height = std::max(1, size.height());
    cells.ofColumn.resize(p.width);
    for (png_uint_32 x = 0; x < p.width; ++x) cells.ofColumn[x] = int(quint64(x) * quint64(cells.width) / p.width);
    cells.sums.assign(size_t(cells.width) * size_t(cells.height) * 5, 0);
    cells.row.resize(size_t(p.width) * 4);
    if (!readRows(p, cells)) return std::nullopt;

    QImage thumbnail(cells.width, cells.height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < cells.height; ++y) {
        uchar* out = thumbnail.scanLine(y);
        for (int x = 0; x < cells.width; ++x) {
            const quint64* cell = cells.sums.data() + (size_t(y) * size_t(cells.width) + size_t(x)) * 5;
            const quint64 count = std::max<quint64>(cell[4], 1);
            for (int c = 0; c < 3; ++c) out[x * 4 + c] = uchar((cell[c] + count * 255 / 2) / (count * 255));
            out[x * 4 + 3] = uchar((cell[3] + count / 2) / count);
        }
    }
    const QColorSpace space = colourSpaceOf(p);
    if (space.isValid()) thumbnail.setColorSpace(space);
    return thumbnail;
}

} // namespace tavimo
