/*
 * Reads an installed app's version, build number and public flag from the JSON info file in its
 * folder. The constructor does all the reading, and a fact keeps its default when the file or its
 * value is missing or of the wrong type. running() finds the folder from where the program lies
 * and keeps that one instance, which the free functions at the end draw on.
 */
#include "update/AppBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavimo {

AppBundle::AppBundle(QString path) : path_(std::move(path)) {
    if (path_.isEmpty()) return;
    QFile file(QDir(path_).filePath(QLatin1String(infoFileName)));
    if (!file.open(QIODevice::ReadOnly)) return;
    // At most 64 KB are read. Text that is no JSON object gives an empty object, so the defaults
    // stay.
    const QJsonObject info = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const QJsonValue version = info.value(QLatin1String("CFBundleShortVersionString"));
    if (version.isString()) shortVersion_ = version.toString();
    const QJsonValue build = info.value(QLatin1String("CFBundleVersion"));
    if (build.isString()) buildNumber_ = parseBuildNumber(build.toString());
    const QJsonValue isPublic = info.value(QLatin1String("TavimoPublicBuild"));
    publicBuild_ = isPublic.isBool() && isPublic.toBool();
}

const AppBundle& AppBundle::running() {
    // The result is kept for good, so the application object must exist before the first call.
    static const AppBundle bundle(treeAround(QCoreApplication::applicationDirPath()));
    return bundle;
}

QString AppBundle::treeAround(const QString& executableDir) {
    const QFileInfo bin(executableDir);
    // "/opt/Tavimo.app/bin" gives "/opt/Tavimo.app"; "/opt/build/bin" gives nothing.
    if (executableDir.isEmpty() || bin.fileName() != QLatin1String("bin")) return {};
    const QString tree = QFileInfo(bin.absolutePath()).absoluteFilePath();
    return tree.endsWith(QLatin1String(".app")) ? tree : QString();
}

qint64 AppBundle::parseBuildNumber(const QString& text) {
    const qsizetype start = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (text.size() == start) return 0;
    // toLongLong() would also accept spaces round the number; after this check it can only fail by
    // overflow.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return 0;
    bool ok = false;
    const qint64 value = (text.startsWith(u'+') ? text.mid(1) : text).toLongLong(&ok);
    return ok ? value : 0;
}

QString bundleShortVersion() { return AppBundle::running().shortVersion(); }
qint64 bundleBuildNumber() { return AppBundle::running().buildNumber(); }
bool isPublicBuild() { return AppBundle::running().isPublicBuild(); }

} // namespace tavimo
