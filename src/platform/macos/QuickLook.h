#pragma once

#include "platform/CommandTable.h"

namespace tavimo::quicklook {

// The Quick Look preview of an item: "/usr/bin/qlmanage -p PATH".
ToolLine quickLookLine(const QString& path);

} // namespace tavimo::quicklook
