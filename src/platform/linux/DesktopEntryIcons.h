#pragma once

#include "platform/AppIconSource.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <vector>

namespace tavimo {

class ProcessSource;

// App icons from the desktop entries ("*.desktop" in the applications folders):
// a process belongs to the entry whose Exec program or StartupWMClass matches the
// file name of its executable. The index is read again when a folder changes.
class DesktopEntryIcons final : public AppIconSource {
public:
    DesktopEntryIcons(const ProcessSource& processes, QStringList folders);

    std::optional<QString> iconFor(std::int32_t pid) const override;
    // The same lookup by executable file name.
    std::optional<QString> iconForExecutable(const QString& fileName) const;

    // The program file name an Exec value starts, past "env" and its assignments.
    static QString execProgram(const QString& exec);

private:
    void refreshIndex() const;

    const ProcessSource& processes_;
    QStringList folders_;
    mutable std::vector<QDateTime> stamps_;
    mutable QHash<QString, QString> byProgram_;  // executable file name → icon
    mutable QHash<QString, QString> byClass_;    // lower-cased window class → icon
};

} // namespace tavimo
