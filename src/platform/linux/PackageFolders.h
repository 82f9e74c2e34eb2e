#pragma once

#include <QStringView>

namespace tavimo {

// Linux keeps no package flag, so the folder types that macOS shows as one item
// are known by their extension: apps, bundles and frameworks, the media and
// project libraries, model packages, document packages and disk images kept as
// folders.
bool isPackageFolderName(QStringView name);

} // namespace tavimo
