#pragma once

class QUrl;

namespace tavimo {

// Opens a file, folder or web address with the app the user chose for it, started
// as the app's other tools are (see StartingLimits.h).
void openWithDefaultApp(const QUrl& url);

} // namespace tavimo
