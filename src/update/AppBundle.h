#pragma once

#include <QString>
#include <QtGlobal>

namespace tavimo {

// The app as installed: one folder whose name ends in ".app", holding the launcher
// "bin/tavimo", the info file the build writes and the tree's signed file list.
class AppBundle {
public:
    static constexpr const char* infoFileName = "Info.json";
    static constexpr const char* launcher = "bin/tavimo";

    // Reads the info file of the tree at `path` once; an empty path is no tree.
    explicit AppBundle(QString path);

    // The tree this program runs from, read at first use; a build run where it was
    // built is no tree (empty path, no version facts).
    static const AppBundle& running();
    // The tree around an executable at `executableDir`, or empty.
    static QString treeAround(const QString& executableDir);

    const QString& path() const { return path_; }
    // "CFBundleShortVersionString" when it is text, else "?".
    const QString& shortVersion() const { return shortVersion_; }
    // "CFBundleVersion" when it is text holding a whole signed 64-bit decimal, else 0.
    qint64 buildNumber() const { return buildNumber_; }
    // "TavimoPublicBuild" when it is a Boolean, else false.
    bool isPublicBuild() const { return publicBuild_; }

    // A whole decimal integer with an optional sign, within 64 bits; else 0.
    static qint64 parseBuildNumber(const QString& text);

private:
    QString path_;
    QString shortVersion_ = QStringLiteral("?");
    qint64 buildNumber_ = 0;
    bool publicBuild_ = false;
};

// The running app's facts.
QString bundleShortVersion();
qint64 bundleBuildNumber();
bool isPublicBuild();

} // namespace tavimo
