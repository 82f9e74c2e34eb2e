#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// The app's own login item: started quietly when the user logs in.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // None on success, else the system's reason.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Shows the place where the user allows login items.
    virtual void openLoginItemsSettings() = 0;

    static LoginItem& system();
};

} // namespace tavimo
