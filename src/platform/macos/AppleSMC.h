#pragma once

#include "platform/SMC.h"
#include "platform/macos/SMCDriver.h"
#include "platform/macos/SMCRecord.h"

#include <memory>
#include <optional>

namespace tavimo::macos {

// The keys of the "AppleSMC" service, read over its driver connection.
class AppleSMC final : public SMC {
public:
    // None without a connection.
    static std::unique_ptr<AppleSMC> create(std::unique_ptr<SMCDriver> driver);

    // None when the call fails or the reply's result is not 0.
    std::optional<smc::KeyData> callDriver(const smc::KeyData& request);
    std::optional<double> readKey(const QString& key) override;
    static std::optional<double> decodeValue(const QByteArray& bytes, const QString& type) {
        return smc::decodeValue(bytes, type);
    }

private:
    explicit AppleSMC(std::unique_ptr<SMCDriver> driver) : driver_(std::move(driver)) {}
    std::unique_ptr<SMCDriver> driver_;
};

} // namespace tavimo::macos
