#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

namespace tavimo::test {

// An HTTP client that never leaves the machine: requests to 127.0.0.1 go out as
// asked, every other one is recorded and sent to a closed local port instead, where
// it fails at once.
class LocalOnlyHttp final : public QNetworkAccessManager {
public:
    // Addresses asked for that were not local.
    QStringList held;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        if (request.url().host() == QLatin1String("127.0.0.1")) return QNetworkAccessManager::createRequest(op, request, data);
        held << request.url().toString();
        QNetworkRequest local(request);
        local.setUrl(QUrl(QStringLiteral("http://127.0.0.1:1/")));
        return QNetworkAccessManager::createRequest(op, local, data);
    }
};

} // namespace tavimo::test
