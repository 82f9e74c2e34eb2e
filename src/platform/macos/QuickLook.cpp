/*
 * Builds the command line for previewing one item, without running it.
 */
#include "platform/macos/QuickLook.h"

namespace tavimo::quicklook {

ToolLine quickLookLine(const QString& path) {
    return {QStringLiteral("/usr/bin/qlmanage"), {QStringLiteral("-p"), path}};
}

} // namespace tavimo::quicklook
