/*
 * Turns an XML property list into nested Qt values by recursive descent over a stream reader.
 * parsePropertyList checks the plist wrapper and passes the reader to readValue, which calls
 * itself for dictionary values and array items. Each successful readValue leaves the reader on the
 * end element of its value, and the loops over siblings depend on that. A failure at any depth
 * gives none for the whole document, not a partial result.
 */
#include "platform/macos/PropertyList.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace tavimo {

namespace {

// Reads the value whose start element the reader is on, through its end element.
std::optional<QVariant> readValue(QXmlStreamReader& xml) {
    const QStringView tag = xml.name();
    if (tag == u"dict") {
        QVariantMap map;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"key") return std::nullopt;
            const QString key = xml.readElementText();
            // A key must be followed by a value: at the end of the dictionary no start element
            // comes, and the parse fails.
            if (xml.hasError() || !xml.readNextStartElement()) return std::nullopt;
            std::optional<QVariant> value = readValue(xml);
            if (!value) return std::nullopt;
            // For a repeated key the last value wins, and the map is ordered by key, not by
            // position in the text.
            map.insert(key, *value);
        }
        // The loop ends both at the closing tag and on a read error; only hasError tells the two
        // apart.
        return xml.hasError() ? std::nullopt : std::optional<QVariant>(map);
    }
    if (tag == u"array") {
        QVariantList list;
        while (xml.readNextStartElement()) {
            std::optional<QVariant> value = readValue(xml);
            if (!value) return std::nullopt;
            list << *value;
        }
        return xml.hasError() ? std::nullopt : std::optional<QVariant>(list);
    }
    if (tag == u"true" || tag == u"false") {
        // Decided before the skip, because `tag` is a view that need not survive moving the
        // reader.
        const bool value = tag == u"true";
        xml.skipCurrentElement();
        return QVariant(value);
    }
    // Copied for the same reason: readElementText moves the reader on, and the name is still
    // needed afterwards.
    const QString kind = tag.toString();
    // By default readElementText raises an error on a child element, so a scalar with nested tags
    // is rejected.
    const QString text = xml.readElementText();
    if (xml.hasError()) return std::nullopt;
    bool ok = true;
    if (kind == QLatin1String("string")) return QVariant(text);
    if (kind == QLatin1String("integer")) {
        // Base 10 only: "0x10" fails, and so does a number outside the 64-bit range.
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    if (kind == QLatin1String("real")) {
        const double value = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    // fromBase64 skips characters outside its alphabet by default, so line breaks and indentation
    // in the data do no harm.
    if (kind == QLatin1String("data")) return QVariant(QByteArray::fromBase64(text.toLatin1()));
    if (kind == QLatin1String("date")) {
        const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QVariant> parsePropertyList(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    // Steps to the root element, checks its name, then steps to its first child; an empty plist
    // stops at the last step.
    if (!reader.readNextStartElement() || reader.name() != u"plist" || !reader.readNextStartElement())
        return std::nullopt;
    std::optional<QVariant> value = readValue(reader);
    if (!value) return std::nullopt;
    // Nothing but the closing plist tag may follow.
    if (reader.readNextStartElement()) return std::nullopt;
    while (!reader.atEnd()) reader.readNext();
    // Damage behind the value, such as a missing closing tag, shows only once the rest has been
    // read.
    if (reader.hasError()) return std::nullopt;
    return value;
}

} // namespace tavimo
