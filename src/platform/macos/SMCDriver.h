#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

namespace tavimo {

// An open connection to the system management controller: one structure call
// that takes an 80-byte request record and answers an 80-byte reply record.
class SMCDriver {
public:
    virtual ~SMCDriver() = default;
    // None when the call itself fails.
    virtual std::optional<QByteArray> call(const QByteArray& request) = 0;
};

} // namespace tavimo
