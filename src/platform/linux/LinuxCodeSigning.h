#pragma once

#include "platform/CodeSigning.h"

namespace tavimo {

// Code signing on Linux: the install tree's signed file list, checked with the
// maker's tree key. Linux has no system assessment of apps, so that step passes.
class LinuxCodeSigning final : public CodeSigning {
public:
    // The public half of the maker's tree key, 64 hex digits.
    static constexpr const char* treeSigningPublicKey = "aea2f03782284562c80c5209ea6757b9b44905777503d068488b86428e79f0cd";

    explicit LinuxCodeSigning(QString treePublicKeyHex = QLatin1String(treeSigningPublicKey));

    QString signingDetails(const QString& app) override;
    bool verifyStrict(const QString& app) override;
    bool assess(const QString& app) override;

private:
    QString publicKey_;
};

} // namespace tavimo
