/*
 * Declares the Linux file operations on bundles; the optional error text is written only when a
 * call fails.
 */
#pragma once

#include "platform/BundleFiles.h"

namespace tavimo {

class LinuxBundleFiles final : public BundleFiles {
public:
    bool copyItem(const QString& from, const QString& to, QString* error = nullptr) override;
    bool moveItem(const QString& from, const QString& to, QString* error = nullptr) override;
    bool removeItem(const QString& path) override;
};

} // namespace tavimo
