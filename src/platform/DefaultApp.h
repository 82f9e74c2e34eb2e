#pragma once

#include <functional>

class QUrl;

namespace tavimo {

// Opens a file, folder or web address with the app the user chose for it, started
// as the app's other tools are (see StartingLimits.h).
void openWithDefaultApp(const QUrl& url);
// The same; where no app could be started for it or the opener reports that it could
// not open it, `failed` runs on the main thread.
void openWithDefaultApp(const QUrl& url, std::function<void()> failed);

} // namespace tavimo
