#include "platform/macos/SystemProfiler.h"

#include "platform/CommandRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavimo::systemprofiler {

QStringList displayModelNames(const QString& output) {
    const QJsonDocument doc = QJsonDocument::fromJson(output.toUtf8());
    if (!doc.isObject()) return {};
    const QJsonValue list = doc.object().value(QStringLiteral("SPDisplaysDataType"));
    if (!list.isArray()) return {};
    const QJsonArray entries = list.toArray();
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

} // namespace tavimo::systemprofiler
