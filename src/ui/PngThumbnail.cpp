#include "ui/PngThumbnail.h"

#include <QColorSpace>
#include <QFile>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <vector>

namespace tavimo {

namespace {

// The longest chunk taken (libpng's own default, set here rather than left to how the
// library was built): each chunk the reader does not handle itself is held whole while it
// passes, one at a time, and a longer one is an error.
constexpr png_alloc_size_t kMostChunkBytes = 8000000;
// A colour profile longer than this is ignored: far beyond what a display's or a
// picture's profile takes, and a few kilobytes of file can stand for megabytes of one.
constexpr qsizetype kMostProfileBytes = 2 * 1024 * 1024;

struct Png {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    int channels = 4;  // as decoded: red, green, blue and, where the picture has any, alpha
    bool profileSeen = false;
    QByteArray profile;  // the first iCCP chunk's profile, when it inflated within its bound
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
    std::vector<png_uint_32> firstColumn;  // per cell column, and the picture's width last
    std::vector<quint64> sums;
    std::vector<png_byte> row;
};

// A damaged file is no picture; libpng's errors and warnings are not the user's concern,
// and its own error handler would print them before it gives up.
void ignoreWarning(png_structp, png_const_charp) {}
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// `data` inflated, or none when it is no whole zlib stream or inflates past `most` bytes.
std::optional<QByteArray> inflateAtMost(const png_byte* data, size_t size, qsizetype most) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<png_byte*>(data);
    z.avail_in = uInt(size);
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK && out.size() < most) {
        const qsizetype at = out.size();
        const qsizetype step = std::min<qsizetype>(64 * 1024, most - at);
        out.resize(at + step);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
        z.avail_out = uInt(step);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(at + step - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// Called by libpng for each chunk it does not handle itself (all but those kept below);
// takes the first colour profile, where the format puts it (before the colour table),
// within its bound, and drops every other chunk the picture can be shown without.
int readChunk(png_structp png, png_unknown_chunkp chunk) {
    // A critical chunk libpng does not know: left to libpng, which refuses the picture.
    if ((chunk->name[0] & 0x20) == 0) return 0;
    Png& p = *static_cast<Png*>(png_get_user_chunk_ptr(png));
    if (std::memcmp(chunk->name, "iCCP", 4) != 0 || p.profileSeen || (chunk->location & PNG_HAVE_PLTE) != 0) return 1;
    p.profileSeen = true;
    // A name of 1 to 79 bytes, its end, the compression method (0: zlib), the stream.
    if (chunk->size < 3) return 1;
    const png_byte* end = static_cast<const png_byte*>(std::memchr(chunk->data, 0, std::min<size_t>(chunk->size, 80)));
    if (!end || end == chunk->data || size_t(end - chunk->data) + 2 > chunk->size || end[1] != 0) return 1;
    const size_t start = size_t(end - chunk->data) + 2;
    if (std::optional<QByteArray> profile = inflateAtMost(chunk->data + start, chunk->size - start, kMostProfileBytes))
        p.profile = *std::move(profile);
    return 1;
}

// What the sample needs besides the pixels (IHDR, PLTE, tRNS and IDAT, which libpng always
// handles): the colour space. libpng would otherwise inflate every compressed comment and
// every colour profile after a damaged one while it reads the header, a few kilobytes of
// file each standing for megabytes; those and all other chunks pass by uninflated, one at
// a time, and only the first profile is inflated, within its bound.
void readOnlyWhatTheSampleNeeds(Png& p) {
    png_set_keep_unknown_chunks(p.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kept[] = "sRGB\0gAMA";
    png_set_keep_unknown_chunks(p.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kept, 2);
    png_set_read_user_chunk_fn(p.png, &p, readChunk);
    png_set_chunk_malloc_max(p.png, kMostChunkBytes);
}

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
    // Every pixel kind as 8-bit red, green and blue, with alpha where the picture has any:
    // a colour table's entries, grey levels of any depth, a transparent colour as alpha.
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_gray_to_rgb(p.png);
    png_read_update_info(p.png, p.info);
    p.channels = png_get_channels(p.png, p.info);
    return (p.channels == 3 || p.channels == 4) && png_get_rowbytes(p.png, p.info) == png_size_t(p.width) * png_size_t(p.channels);
}

// Adds `count` pixels that follow each other in a row to one cell: red, green and blue
// weighted by alpha, the alpha, the count.
template <int Channels>
void addRun(quint64* cell, const png_byte* pixel, png_uint_32 count) {
    quint64 red = 0, green = 0, blue = 0, alpha = 0;
    for (png_uint_32 i = 0; i < count; ++i, pixel += Channels) {
        const unsigned a = Channels == 4 ? pixel[3] : 1;
        red += pixel[0] * a;
        green += pixel[1] * a;
        blue += pixel[2] * a;
        alpha += a;
    }
    const unsigned opaque = Channels == 4 ? 1 : 255;
    cell[0] += red * opaque;
    cell[1] += green * opaque;
    cell[2] += blue * opaque;
    cell[3] += alpha * opaque;
    cell[4] += count;
}

// One decoded row into the cells of its line: a whole row cell by cell, a pass's row of
// an interlaced picture pixel by pixel where each stands.
template <int Channels>
void addRow(const Cells& cells, quint64* line, const png_byte* row, png_uint_32 columns, int pass) {
    if (pass < 0) {
        for (int c = 0; c < cells.width; ++c)
            addRun<Channels>(line + size_t(c) * 5, row + size_t(cells.firstColumn[c]) * Channels,
                             cells.firstColumn[c + 1] - cells.firstColumn[c]);
        return;
    }
    for (png_uint_32 i = 0; i < columns; ++i)
        addRun<Channels>(line + size_t(cells.ofColumn[PNG_COL_FROM_PASS_COL(i, pass)]) * 5, row + size_t(i) * Channels, 1);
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
            const int rowPass = p.interlaced ? pass : -1;
            if (p.channels == 4) addRow<4>(cells, line, row, columns, rowPass);
            else addRow<3>(cells, line, row, columns, rowPass);
        }
    }
    return true;
}

// The colour space the picture's chunks name, as Qt's own PNG reader takes it: an
// embedded profile, else the sRGB mark, else a gamma over sRGB's primaries.
QColorSpace colourSpaceOf(const Png& p) {
    if (!p.profile.isEmpty()) return QColorSpace::fromIccProfile(p.profile);
    if (png_get_valid(p.png, p.info, PNG_INFO_sRGB)) return QColorSpace(QColorSpace::SRgb);
    double gamma = 0;
    if (png_get_gAMA(p.png, p.info, &gamma) && gamma > 0)
        return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma));
    return {};
}

} // namespace

bool isPng(const QString& path) {
    QFile file(path);
    png_byte signature[8];
    return file.open(QIODevice::ReadOnly) && file.read(reinterpret_cast<char*>(signature), sizeof signature) == sizeof signature &&
           png_sig_cmp(signature, 0, sizeof signature) == 0;
}

std::optional<QImage> pngThumbnail(const QString& path, int maxSide) {
    Png p;
    p.file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!p.file) return std::nullopt;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, p.file) != sizeof signature || png_sig_cmp(signature, 0, sizeof signature))
        return std::nullopt;
    p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    if (!p.png) return std::nullopt;
    readOnlyWhatTheSampleNeeds(p);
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
    cells.firstColumn.resize(size_t(cells.width) + 1);
    for (int c = 0; c <= cells.width; ++c)
        cells.firstColumn[size_t(c)] = png_uint_32((quint64(c) * p.width + quint64(cells.width) - 1) / quint64(cells.width));
    cells.sums.assign(size_t(cells.width) * size_t(cells.height) * 5, 0);
    cells.row.resize(size_t(p.width) * size_t(p.channels));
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
