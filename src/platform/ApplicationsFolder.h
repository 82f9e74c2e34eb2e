#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// Where the user's installed apps live and how one is made known to the desktop.
class ApplicationsFolder {
public:
    virtual ~ApplicationsFolder() = default;

    // The folder an installed copy of the app goes into.
    virtual QString path() const = 0;
    // Lists the app folder at `app` among the desktop's apps; none when done, else the
    // system's reason.
    virtual std::optional<QString> addToMenu(const QString& app) = 0;

    static ApplicationsFolder& system();
};

} // namespace tavimo
