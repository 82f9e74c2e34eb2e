#pragma once

#include "platform/AppIconSource.h"
#include "platform/AppLookup.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <vector>

namespace tavimo {

class ProcessSource;

// The desktop entries ("*.desktop" in the applications folders) as the running apps'
// icons and names: a process belongs to the entry whose Exec program or StartupWMClass
// matches the file name of its executable. The index is read again when a folder changes.
class DesktopEntries final : public AppIconSource, public AppLookup {
public:
    DesktopEntries(const ProcessSource& processes, QStringList folders);

    std::optional<QString> iconFor(std::int32_t pid) const override;
    // The same lookup by executable file name.
    std::optional<QString> iconForExecutable(const QString& fileName) const;

    // A process is a regular app when an entry shown in the desktop's menus (not
    // NoDisplay, not Hidden) is its app: the desktop-file id ("org.gnome.Nautilus" for
    // "org.gnome.Nautilus.desktop") is its identifier, the entry's Name its name.
    std::optional<DesktopApp> app(std::int32_t pid) const override;

    // The program file name an Exec value starts, past "env" and its assignments.
    static QString execProgram(const QString& exec);

private:
    struct App {
        QString id;
        QString name;
    };
    template <typename T>
    struct Index {
        QHash<QString, T> byProgram;  // executable file name
        QHash<QString, T> byClass;    // lower-cased window class
        std::optional<T> find(const QString& fileName) const;
    };

    void refreshIndex() const;
    std::optional<QString> executableName(std::int32_t pid) const;

    const ProcessSource& processes_;
    QStringList folders_;
    mutable std::vector<QDateTime> stamps_;
    mutable Index<QString> icons_;
    mutable Index<App> apps_;
};

} // namespace tavimo
