#pragma once

#include "platform/LoginItem.h"

namespace tavimo {

// The login item as an XDG autostart entry, "tavimo.desktop" in the user's
// autostart folder, which every freedesktop session starts at login.
class XdgAutostartItem final : public LoginItem {
public:
    // `folder`: the autostart folder; `executable`: the program to start.
    XdgAutostartItem(QString folder, QString executable);

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    // A session has no approval step for autostart entries: nothing to show.
    void openLoginItemsSettings() override {}

    QString entryPath() const;
    // The Exec value for a program path, quoted as the desktop-entry format asks.
    static QString execValue(const QString& executable);

private:
    QString folder_;
    QString executable_;
};

} // namespace tavimo
