/*
 * Finds the icon of a process from the desktop entries in the given folders. The executable's file
 * name, taken from the pid, is looked up first by program and then by window class in two hashes
 * that refreshIndex() fills. The hashes are kept while the folders' modification times stay the
 * same, so the refresh has to come before the search.
 */
#include "platform/linux/DesktopEntryIcons.h"

#include "platform/ProcessSource.h"
#include "platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            // Takes the escaped character as it is, so an escaped quote stays in the word and does
            // not toggle quoted.
            word += exec[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            // Runs of spaces add no empty words, since inWord is set only by a character or a
            // quote.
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
};

Entry readEntry(const QString& path) {
    QFile file(path);
    // The empty icon makes refreshIndex() pass over a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QHash<QString, QString> keys = desktopEntryKeys(file.readAll());
    return {keys.value(QStringLiteral("Exec")), keys.value(QStringLiteral("TryExec")), keys.value(QStringLiteral("Icon")),
            keys.value(QStringLiteral("StartupWMClass"))};
}

} // namespace

DesktopEntryIcons::DesktopEntryIcons(const ProcessSource& processes, QStringList folders)
    : processes_(processes), folders_(std::move(folders)) {}

QString DesktopEntryIcons::execProgram(const QString& exec) {
    const QStringList words = execWords(exec);
    int i = 0;
    if (i < words.size() && QFileInfo(words[i]).fileName() == QLatin1String("env")) {
        ++i;
        // Assignments and options may be mixed: "env A=1 -i /opt/bar/run" stops at index 3 and
        // gives "run".
        while (i < words.size() && (words[i].contains(u'=') || words[i].startsWith(u'-'))) {
            // "-u NAME" unsets a variable: the name is the option's argument.
            if (words[i] == QLatin1String("-u")) ++i;
            ++i;
        }
    }
    return i < words.size() ? QFileInfo(words[i]).fileName() : QString();
}

void DesktopEntryIcons::refreshIndex() const {
    std::vector<QDateTime> stamps;
    for (const QString& folder : folders_) stamps.push_back(QFileInfo(folder).lastModified());
    if (stamps == stamps_ && !stamps_.empty()) return;
    stamps_ = stamps;
    byProgram_.clear();
    byClass_.clear();
    // Earlier folders take precedence, as in the XDG search order.
    for (auto folder = folders_.crbegin(); folder != folders_.crend(); ++folder) {
        const QFileInfoList files = QDir(*folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QFileInfo& info : files) {
            const Entry entry = readEntry(info.absoluteFilePath());
            // An entry without an icon leaves a later folder's icon for the same program in place.
            if (entry.icon.isEmpty()) continue;
            // insert() overwrites, so walking the folders backwards lets the first folder's icon
            // be written last and stand.
            for (const QString& program : {execProgram(entry.exec), QFileInfo(entry.tryExec).fileName()})
                if (!program.isEmpty()) byProgram_.insert(program, entry.icon);
            if (!entry.wmClass.isEmpty()) byClass_.insert(entry.wmClass.toLower(), entry.icon);
        }
    }
}

std::optional<QString> DesktopEntryIcons::iconForExecutable(const QString& fileName) const {
    if (fileName.isEmpty()) return std::nullopt;
    refreshIndex();
    if (auto it = byProgram_.constFind(fileName); it != byProgram_.constEnd()) return *it;
    // The keys were lower-cased when stored, so the name must be too: "Firefox" finds "firefox".
    if (auto it = byClass_.constFind(fileName.toLower()); it != byClass_.constEnd()) return *it;
    return std::nullopt;
}

std::optional<QString> DesktopEntryIcons::iconFor(std::int32_t pid) const {
    const std::optional<QByteArray> path = processes_.executablePath(pid);
    if (!path) return std::nullopt;
    return iconForExecutable(QFileInfo(QString::fromLocal8Bit(*path)).fileName());
}

AppIconSource& AppIconSource::system() {
    static DesktopEntryIcons icons(ProcessSource::system(),
                                   QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    return icons;
}

} // namespace tavimo
