/*
 * Turns a tree of Qt values into an XML property list. The outer function writes the document's
 * frame and a recursive writer fills in the value, one element per node. A value of an unsupported
 * type at any depth makes the whole result none.
 */
#include "platform/PropertyListWriter.h"

#include <QXmlStreamWriter>

namespace tavimo {

namespace {

// False travels up through every level of the recursion, leaving elements open, so the caller must
// discard the output after a failure.
bool writeValue(QXmlStreamWriter& xml, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            if (!writeValue(xml, it.value())) return false;
        }
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QVariantList:
    // A string list shares this branch because toList() converts it to a list of variants.
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : value.toList())
            if (!writeValue(xml, item)) return false;
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        return true;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    // Every 32-bit unsigned value fits in a signed 64-bit one, so 4294967295 is written unchanged.
    case QMetaType::UInt:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
    case QMetaType::Double:
        // Seventeen significant digits let any finite double be read back exactly; 0.1 is written
        // as 0.10000000000000001.
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QByteArray> xmlPropertyList(const QVariant& value) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1);  // tabs, as the system's writer indents
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    if (!writeValue(xml, value)) return std::nullopt;
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace tavimo
