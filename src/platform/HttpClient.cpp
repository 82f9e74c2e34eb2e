#include "platform/HttpClient.h"

#include <QNetworkAccessManager>

namespace tavimo {

QNetworkAccessManager& sharedHttpClient() {
    static QNetworkAccessManager* client = [] {
        auto* http = new QNetworkAccessManager();
        // Qt waits forever by default; a request that hears nothing for a minute fails,
        // as HTTP clients usually do, so no download stays "under way" for the run.
        http->setTransferTimeout(60'000);
        return http;
    }();
    return *client;
}

} // namespace tavimo
