#pragma once

#include "platform/BundleInfo.h"

#include <QHash>

namespace tavimo::test {

// Bundle identifiers by bundle path; others cannot be read.
class FakeBundleInfo final : public BundleInfo {
public:
    QHash<QString, QString> identifiers;

    std::optional<QString> identifier(const QString& bundlePath) const override {
        const auto it = identifiers.find(bundlePath);
        return it != identifiers.end() ? std::optional<QString>(*it) : std::nullopt;
    }
};

} // namespace tavimo::test
