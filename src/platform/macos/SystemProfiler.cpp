/*
 * Extracts graphics model names and drive rotation rates from system_profiler's output. Each probe
 * function runs the tool and passes the text to its parser, and the parsers also work on text
 * captured elsewhere. Names are read from JSON, rates from plain text lines. The exit status is
 * not looked at, so a run that prints nothing gives an empty list.
 */
#include "platform/macos/SystemProfiler.h"

#include "platform/CommandRunner.h"
#include "platform/HorizontalSpace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavimo::systemprofiler {

QStringList displayModelNames(const QString& output) {
    const QJsonDocument doc = QJsonDocument::fromJson(output.toUtf8());
    // Text that is not valid JSON gives a null document, which is no object either, so both cases
    // end here.
    if (!doc.isObject()) return {};
    const QJsonValue list = doc.object().value(QStringLiteral("SPDisplaysDataType"));
    if (!list.isArray()) return {};
    const QJsonArray entries = list.toArray();
    // Checked before any name is taken: one entry that is no object voids the whole list, whereas
    // an object without a textual model is merely left out below.
    for (const QJsonValue& entry : entries)
        if (!entry.isObject()) return {};
    QStringList names;
    for (const QJsonValue& entry : entries) {
        const QJsonValue model = entry.toObject().value(QStringLiteral("sppci_model"));
        if (model.isString()) names << model.toString();
    }
    return names;
}

QStringList probeDisplayModelNames(CommandRunner& runner) {
    const ProcessResult r = runner.runProcess(
        QStringLiteral("/usr/sbin/system_profiler"), {QStringLiteral("SPDisplaysDataType"), QStringLiteral("-json")});
    return displayModelNames(r.output);
}

QList<int> rotationalRates(const QString& output) {
    QList<int> rates;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(QStringLiteral("Rotational Rate:"))) continue;
        // "Rotational Rate: 7200" splits at the colon; the last piece, " 7200", is trimmed and
        // gives 7200.
        const QStringList pieces = line.split(u':', Qt::SkipEmptyParts);
        const QString piece = trimHorizontalSpace(pieces.isEmpty() ? QString() : pieces.last());
        bool ok = false;
        const int rate = piece.toInt(&ok, 10);
        if (ok) rates << rate;
    }
    return rates;
}

QList<int> probeRotationalRates(CommandRunner& runner) {
    // Without "-json" the tool prints the plain text lines that rotationalRates searches.
    const ProcessResult r = runner.runProcess(
        QStringLiteral("/usr/sbin/system_profiler"),
        {QStringLiteral("SPSerialATADataType"), QStringLiteral("SPUSBDataType"), QStringLiteral("SPThunderboltDataType")});
    return rotationalRates(r.output);
}

} // namespace tavimo::systemprofiler
