#pragma once

#include "platform/ZipArchiver.h"

namespace tavimo {

class CommandRunner;

// Zips through ditto, which keeps the app bundle's resource forks and attributes.
class DittoZipArchiver final : public ZipArchiver {
public:
    explicit DittoZipArchiver(CommandRunner& runner);

    bool pack(const QString& folder, const QString& zip) override;
    bool unpack(const QString& zip, const QString& into) override;

private:
    CommandRunner& runner_;
};

} // namespace tavimo
