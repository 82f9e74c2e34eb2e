#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// An open connection to the system management controller, which holds the
// machine's temperature and fan keys ("TC0P", "F0Ac" …).
class SMC {
public:
    virtual ~SMC() = default;
    // The key's value, decoded by the type the controller reports for it; none when
    // the key cannot be read or its type is not one of the known ones.
    virtual std::optional<double> readKey(const QString& key) = 0;
};

} // namespace tavimo
