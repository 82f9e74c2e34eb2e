/*
 * Builds an index from the desktop entries in the given folders and answers from it which icon and
 * which app belong to a process. A pid becomes an executable path, then its file name, which is
 * looked up first among program names and then among window classes. A lookup calls refreshIndex()
 * before it searches, which rebuilds both tables when a folder's modification time has changed.
 * Icons and apps are kept in separate tables because hidden entries still supply icons but no app.
 * Both system() accessors hand out one shared instance.
 */
#include "platform/linux/DesktopEntries.h"

#include "platform/ProcessSource.h"
#include "platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace tavimo {

namespace {

// Splits an Exec value into its words, honouring double quotes and backslashes.
QStringList execWords(const QString& exec) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Only inside quotes does a backslash take the next character literally, so \" there does
        // not end the quoted part.
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            // Marks a word even when nothing stands between the quotes, so "" yields an empty
            // word.
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

struct Entry {
    QString exec;
    QString tryExec;
    QString icon;
    QString wmClass;
    QString name;
    bool shown = false;
};

Entry readEntry(const QString& path) {
    QFile file(path);
    // Such a file gives empty fields and shown = false, so it adds nothing to the index.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QHash<QString, QString> keys = desktopEntryKeys(file.readAll());
    const auto isTrue = [&](const char* key) { return keys.value(QLatin1String(key)) == QLatin1String("true"); };
    return {keys.value(QStringLiteral("Exec")), keys.value(QStringLiteral("TryExec")), keys.value(QStringLiteral("Icon")),
            keys.value(QStringLiteral("StartupWMClass")), keys.value(QStringLiteral("Name")),
            !isTrue("NoDisplay") && !isTrue("Hidden")};
}

} // namespace

DesktopEntries::DesktopEntries(const ProcessSource& processes, QStringList folders)
    : processes_(processes), folders_(std::move(folders)) {}

QString DesktopEntries::execProgram(const QString& exec) {
    // For "env -u LANG A=1 /usr/bin/foo %U" the loop passes -u together with LANG, then A=1, and
    // the result is "foo".
    const QStringList words = execWords(exec);
    int i = 0;
    if (i < words.size() && QFileInfo(words[i]).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words[i].contains(u'=') || words[i].startsWith(u'-'))) {
            // "-u NAME" unsets a variable: the name is the option's argument.
            if (words[i] == QLatin1String("-u")) ++i;
            ++i;
        }
    }
    // A trailing "-u" moves i past the end; a value with no program left gives an empty string.
    return i < words.size() ? QFileInfo(words[i]).fileName() : QString();
}

template <typename T>
std::optional<T> DesktopEntries::Index<T>::find(const QString& fileName) const {
    // A program match wins over a class match; only the class comparison ignores case.
    if (auto it = byProgram.constFind(fileName); it != byProgram.constEnd()) return *it;
    if (auto it = byClass.constFind(fileName.toLower()); it != byClass.constEnd()) return *it;
    return std::nullopt;
}

void DesktopEntries::refreshIndex() const {
    std::vector<QDateTime> stamps;
    for (const QString& folder : folders_) stamps.push_back(QFileInfo(folder).lastModified());
    if (stamps == stamps_ && !stamps_.empty()) return;
    stamps_ = stamps;
    icons_ = {};
    apps_ = {};
    // Earlier folders take precedence, as in the XDG search order; an entry there also
    // replaces (or, hidden, removes) a later folder's entry of the same desktop-file id.
    QSet<QString> ids;
    for (const QString& folder : folders_) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QFileInfo& info : files) {
            const QString id = info.completeBaseName();
            if (ids.contains(id)) continue;
            // Claimed before the file is read, so even an entry that adds nothing blocks the same
            // id in later folders.
            ids.insert(id);
            const Entry entry = readEntry(info.absoluteFilePath());
            const App app{id, entry.name};
            // With the folders walked in order of precedence, the first value for a key stands;
            // empty keys are dropped, so an entry without a class adds no class key.
            const auto keepFirst = [](auto& hash, const QString& key, const auto& value) {
                if (!key.isEmpty() && !hash.contains(key)) hash.insert(key, value);
            };
            const auto add = [&](const QString& program, const QString& wmClass) {
                if (!entry.icon.isEmpty()) {
                    keepFirst(icons_.byProgram, program, entry.icon);
                    keepFirst(icons_.byClass, wmClass, entry.icon);
                }
                if (entry.shown) {
                    keepFirst(apps_.byProgram, program, app);
                    keepFirst(apps_.byClass, wmClass, app);
                }
            };
            add(execProgram(entry.exec), entry.wmClass.toLower());
            // TryExec gives a second program key; the class is left empty because the call above
            // has already offered it, and keepFirst ignores empty keys.
            add(QFileInfo(entry.tryExec).fileName(), QString());
        }
    }
}

std::optional<QString> DesktopEntries::executableName(std::int32_t pid) const {
    const std::optional<QByteArray> path = processes_.executablePath(pid);
    if (!path) return std::nullopt;
    return QFileInfo(QString::fromLocal8Bit(*path)).fileName();
}

std::optional<QString> DesktopEntries::iconForExecutable(const QString& fileName) const {
    if (fileName.isEmpty()) return std::nullopt;
    refreshIndex();
    return icons_.find(fileName);
}

std::optional<QString> DesktopEntries::iconFor(std::int32_t pid) const {
    const std::optional<QString> name = executableName(pid);
    return name ? iconForExecutable(*name) : std::nullopt;
}

std::optional<DesktopApp> DesktopEntries::app(std::int32_t pid) const {
    const std::optional<QString> name = executableName(pid);
    if (!name || name->isEmpty()) return std::nullopt;
    refreshIndex();
    const std::optional<App> found = apps_.find(*name);
    if (!found) return std::nullopt;
    DesktopApp app;
    app.bundleIdentifier = found->id;
    // An entry without a Name still counts as an app, with localizedName left as constructed.
    if (!found->name.isEmpty()) app.localizedName = found->name;
    return app;
}

namespace {

DesktopEntries& systemEntries() {
    static DesktopEntries entries(ProcessSource::system(),
                                  QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    return entries;
}

} // namespace

AppIconSource& AppIconSource::system() { return systemEntries(); }

AppLookup& AppLookup::system() { return systemEntries(); }

} // namespace tavimo
