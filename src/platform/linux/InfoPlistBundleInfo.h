#pragma once

#include "platform/BundleInfo.h"

#include <QByteArray>

namespace tavimo {

// Reads "Contents/Info.plist" of a bundle in the XML property-list form (bundles
// copied from a Mac; a binary one reads as unknown).
class InfoPlistBundleInfo final : public BundleInfo {
public:
    std::optional<QString> identifier(const QString& bundlePath) const override;

    // The text of a top-level "CFBundleIdentifier" in an XML property list.
    static std::optional<QString> identifierIn(const QByteArray& plist);
};

} // namespace tavimo
