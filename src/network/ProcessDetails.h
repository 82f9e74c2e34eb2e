#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// Who signed an app and who runs it.
struct ProcessDetails {
    QString path;  // of the app bundle or executable
    std::optional<QString> identifier;  // signing identifier
    std::optional<QString> teamID;
    std::optional<QString> signedBy;  // first signing authority
    std::optional<QString> user;  // owner of the process

    bool operator==(const ProcessDetails&) const = default;
};

} // namespace tavimo
