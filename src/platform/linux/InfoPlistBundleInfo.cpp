/*
 * Finds a bundle's identifier by streaming through its XML property list and stopping at the first
 * matching key. A missing file, malformed XML before the key or a value that is not a string all
 * give none.
 */
#include "platform/linux/InfoPlistBundleInfo.h"

#include <QFile>
#include <QXmlStreamReader>

namespace tavimo {

std::optional<QString> InfoPlistBundleInfo::identifierIn(const QByteArray& plist) {
    QXmlStreamReader xml(plist);
    // plist > dict > key, value: only the top dictionary's own keys count.
    int depth = 0;
    bool nextIsIdentifier = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth != 3) {
            // A key that ends one dictionary must not pair with the first value of the next.
            nextIsIdentifier = false;
            continue;
        }
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        // readElementText has consumed the end tag, so the EndElement branch never sees it and the
        // depth is lowered here.
        --depth;
        if (nextIsIdentifier) return xml.name() == u"string" ? std::optional<QString>(text) : std::nullopt;
        nextIsIdentifier = xml.name() == u"key" && text == u"CFBundleIdentifier";
    }
    return std::nullopt;
}

std::optional<QString> InfoPlistBundleInfo::identifier(const QString& bundlePath) const {
    QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reads at most 1 MiB, which bounds memory; a key beyond that is not found.
    return identifierIn(file.read(1 << 20));
}

BundleInfo& BundleInfo::system() {
    static InfoPlistBundleInfo info;
    return info;
}

} // namespace tavimo
