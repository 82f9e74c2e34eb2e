#pragma once

class QNetworkAccessManager;

namespace tavimo {

// The app's one HTTP client, created on first use on the main thread; its replies
// arrive there.
QNetworkAccessManager& sharedHttpClient();

} // namespace tavimo
