/*
 * Reads a key in two driver calls: the first asks for its size and type, the second for its bytes,
 * which are then decoded by that type. A failed call or a reply with a nonzero result ends the
 * read with none.
 */
#include "platform/macos/AppleSMC.h"

namespace tavimo::macos {

std::unique_ptr<AppleSMC> AppleSMC::create(std::unique_ptr<SMCDriver> driver) {
    if (!driver) return nullptr;
    return std::unique_ptr<AppleSMC>(new AppleSMC(std::move(driver)));
}

std::optional<smc::KeyData> AppleSMC::callDriver(const smc::KeyData& request) {
    const std::optional<QByteArray> reply = driver_->call(request.encode());
    if (!reply) return std::nullopt;
    std::optional<smc::KeyData> decoded = smc::KeyData::decode(*reply);
    if (!decoded || decoded->result != 0) return std::nullopt;
    return decoded;
}

std::optional<double> AppleSMC::readKey(const QString& key) {
    smc::KeyData info;
    info.key = smc::keyCode(key);
    info.command = smc::kReadKeyInfo;
    const std::optional<smc::KeyData> described = callDriver(info);
    // The size comes from the reply and later sets how many bytes are read from the value, so 0 or
    // 33 is refused here.
    if (!described || described->dataSize < 1 || described->dataSize > 32) return std::nullopt;

    smc::KeyData read;
    read.key = info.key;
    read.dataSize = described->dataSize;
    read.command = smc::kReadBytes;
    const std::optional<smc::KeyData> value = callDriver(read);
    if (!value) return std::nullopt;
    const QByteArray bytes(reinterpret_cast<const char*>(value->bytes.data()), int(described->dataSize));
    return decodeValue(bytes, smc::typeText(described->dataType));
}

} // namespace tavimo::macos
