#pragma once

#include "platform/ApplicationsFolder.h"

namespace tavimo {

// The user's own apps folder, "opt" in ~/.local (no password needed), and the
// desktop's app menu, which lists the entries in the user's "applications" data folder.
class LocalApplicationsFolder final : public ApplicationsFolder {
public:
    // `folder`: where copies go; `menuFolder`: where desktop entries go.
    LocalApplicationsFolder(QString folder, QString menuFolder);

    QString path() const override { return folder_; }
    // Writes "tavimo.desktop" starting the launcher of the app folder at `app`.
    std::optional<QString> addToMenu(const QString& app) override;

    QString entryPath() const;

private:
    QString folder_;
    QString menuFolder_;
};

} // namespace tavimo
