#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// Who signed a program; every field absent where the platform checks no signatures.
struct CodeSignature {
    std::optional<QString> identifier;
    std::optional<QString> teamID;
    std::optional<QString> signedBy;  // the first signing authority, or "Not signed"

    bool operator==(const CodeSignature&) const = default;
};

// Where a running program lives, who runs it and who signed it. Each call is one
// blocking read; callers keep it off the main thread.
class ProcessIdentity {
public:
    virtual ~ProcessIdentity() = default;

    // The app's folder, else the executable's path; none when neither can be read.
    virtual std::optional<QString> location(std::int32_t pid) const = 0;
    // The login name of the user the process runs as; none when unknown.
    virtual std::optional<QString> user(std::int32_t pid) const = 0;
    // The signature of the program at `path`.
    virtual CodeSignature signature(const QString& path) const = 0;

    static const ProcessIdentity& system();
};

} // namespace tavimo
