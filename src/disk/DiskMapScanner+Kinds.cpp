// The eight file kinds the disk map sorts scanned bytes into.
#include "disk/DiskMapScanner.h"

#include <string>
#include <unordered_map>

namespace tavimo {

namespace {

// A kind's id is its row's position in the table below. kindOf returns 4 and 7 as literals, so
// moving the "AI models" or "Other" row means changing them too.
struct KindTable {
    std::array<QString, 8> names;
    QHash<QString, int> byExtension;
    // The same extensions as plain ASCII, so a lookup from the scan's threads needs
    // no allocation (every listed extension is short enough to stay inline).
    std::unordered_map<std::string, int> fast;
};

// Built on the first call. A function-local static is initialised once even if several scan
// threads get here together, and the maps are only read afterwards.
const KindTable& table() {
    static const KindTable kinds = [] {
        KindTable t;
        const std::array<std::pair<const char*, const char*>, 8> rows{{
            {"Video", "mp4 mov m4v mkv avi webm mts m2ts mxf braw r3d wmv flv mpg mpeg 3gp fcpbundle imovielibrary "
                      "tvlibrary"},
            {"Music & audio", "mp3 wav aif aiff flac m4a aac ogg alac caf mid midi logicx band als wma opus"},
            {"Photos", "jpg jpeg png heic heif tif tiff raw cr2 cr3 nef arw dng raf orf rw2 psd gif webp bmp "
                       "photoslibrary photolibrary aplibrary"},
            {"Apps", "app"},
            {"AI models", "gguf ggml safetensors ckpt pt pth onnx mlmodel mlmodelc mlpackage h5 tflite"},
            {"Archives & installers", "zip rar 7z tar gz tgz bz2 xz dmg iso pkg mpkg img sparseimage sparsebundle "
                                      "ipsw xip"},
            {"Documents", "pdf doc docx pages key numbers xls xlsx ppt pptx txt rtf md csv epub odt"},
            {"Other", ""},
        }};
        for (int id = 0; id < 8; ++id) {
            t.names[id] = QString::fromUtf8(rows[id].first);
            for (const QString& ext : QString::fromLatin1(rows[id].second).split(u' ', Qt::SkipEmptyParts)) {
                t.byExtension.insert(ext, id);
                // The two maps treat a repeated extension differently: insert above lets the later
                // row win, while emplace keeps the earlier one. Each extension therefore has to
                // stay in a single row.
                t.fast.emplace(ext.toStdString(), id);
            }
        }
        return t;
    }();
    return kinds;
}

} // namespace

const std::array<QString, 8>& DiskMapScanner::kindNames() { return table().names; }

const QHash<QString, int>& DiskMapScanner::kindByExtension() { return table().byExtension; }

int DiskMapScanner::kindOf(QStringView name, bool inOllamaModels) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension counts, so "a.tar.gz" is looked up as "gz". A leading dot, as in
    // ".zip", starts no extension. The limit of 15 leaves room for the longest listed ones, which
    // have 13 characters.
    if (dot > 0 && name.size() - dot - 1 <= 15) {
        std::string ext;
        bool ascii = true;
        for (const QChar c : name.mid(dot + 1)) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            // The table is in lower case, so "JPG" has to become "jpg" before the lookup.
            ext.push_back(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
        }
        if (ascii) {
            const auto& fast = table().fast;
            if (const auto it = fast.find(ext); it != fast.end()) return it->second;
        }
    }
    // A known extension wins even inside the models folder; this fallback takes the names without
    // one.
    return inOllamaModels ? 4 : 7;
}

int DiskMapScanner::kindIndex(QStringView path) {
    const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
    return kindOf(name, path.contains(u"/.ollama/models/"));
}

} // namespace tavimo
