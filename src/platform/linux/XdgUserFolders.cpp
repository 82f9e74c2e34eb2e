// The freedesktop.org layout: the user folders that user-dirs.dirs names (in the
// user's language) and the base folders of $XDG_DATA_HOME, $XDG_CONFIG_HOME and
// $XDG_CACHE_HOME.
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace tavimo {

namespace {

// user-dirs.dirs is a few lines; a larger file is not one.
constexpr qint64 kMostSettingsBytes = 64 * 1024;

// A base folder: the variable when it holds an absolute path, else the default below home.
QString baseFolder(const UserFolders::Environment& environment, const char* variable, const QString& home,
                   const char* fallback) {
    const QString set = QFile::decodeName(environment(variable));
    return QDir::isAbsolutePath(set) ? QDir::cleanPath(set) : QDir::cleanPath(home + u'/' + QLatin1String(fallback));
}

// The folders a user-dirs.dirs file sets: XDG_VIDEOS_DIR="$HOME/Vidéos" lines, each
// value "$HOME/…", "$HOME" or an absolute path, with \" \\ and \$ escapes.
QHash<QByteArray, QString> readUserDirs(const QString& file, const QString& home) {
    QHash<QByteArray, QString> dirs;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return dirs;
    for (const QByteArray& raw : f.read(kMostSettingsBytes).split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (line.startsWith('#') || eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray quoted = line.mid(eq + 1).trimmed();
        if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"')) continue;
        QByteArray value;
        const QByteArray inner = quoted.mid(1, quoted.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            value += inner[i];
        }
        QString path;
        if (value == "$HOME") path = home;
        else if (value.startsWith("$HOME/")) path = home + QFile::decodeName(value.mid(5));
        else if (value.startsWith('/')) path = QFile::decodeName(value);
        else continue;
        dirs.insert(key, QDir::cleanPath(path));
    }
    return dirs;
}

} // namespace

UserFolders UserFolders::of(const QString& homeFolder, const Environment& environment) {
    const QString home = QDir::cleanPath(homeFolder);
    const QString config = baseFolder(environment, "XDG_CONFIG_HOME", home, ".config");
    const QHash<QByteArray, QString> dirs = readUserDirs(config + QStringLiteral("/user-dirs.dirs"), home);
    // A folder the file does not set keeps its English name; one set to the home folder is off.
    const auto userDir = [&](const char* key, const char* fallback) {
        const QString path = dirs.value(key, QDir::cleanPath(home + u'/' + QLatin1String(fallback)));
        return path == home ? QStringList() : QStringList{path};
    };
    UserFolders f;
    f.desktop = userDir("XDG_DESKTOP_DIR", "Desktop");
    f.documents = userDir("XDG_DOCUMENTS_DIR", "Documents");
    f.downloads = userDir("XDG_DOWNLOAD_DIR", "Downloads");
    f.movies = userDir("XDG_VIDEOS_DIR", "Videos");
    f.music = userDir("XDG_MUSIC_DIR", "Music");
    f.pictures = userDir("XDG_PICTURES_DIR", "Pictures");
    for (const QString& base : {baseFolder(environment, "XDG_DATA_HOME", home, ".local/share"), config})
        if (base != home) f.appData << base;
    const QString cache = baseFolder(environment, "XDG_CACHE_HOME", home, ".cache");
    if (cache != home) f.caches << cache;
    return f;
}

const UserFolders& UserFolders::system() {
    static const UserFolders folders = of(QDir::homePath(), [](const char* name) { return qgetenv(name); });
    return folders;
}

} // namespace tavimo
