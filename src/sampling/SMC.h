#pragma once

#include "platform/SMCDriver.h"
#include "platform/macos/SMCRecord.h"

#include <memory>
#include <optional>

namespace tavimo {

// Reads keys of the system management controller over an open driver connection.
class SMC {
public:
    // None without a connection.
    static std::unique_ptr<SMC> create(std::unique_ptr<SMCDriver> driver);

    // None when the call fails or the reply's result is not 0.
    std::optional<smc::KeyData> callDriver(const smc::KeyData& request);
    // The key's value, decoded by the type the controller reports for it.
    std::optional<double> readKey(const QString& key);
    static std::optional<double> decodeValue(const QByteArray& bytes, const QString& type) {
        return smc::decodeValue(bytes, type);
    }

private:
    explicit SMC(std::unique_ptr<SMCDriver> driver) : driver_(std::move(driver)) {}
    std::unique_ptr<SMCDriver> driver_;
};

} // namespace tavimo
