/*
 * Fetches over HTTP while the calling thread waits in a local event loop. Both public calls go
 * through one routine that hands over the body piece by piece; they differ in what they do with a
 * piece, collecting it in memory or hashing and writing it. A piece that is refused aborts the
 * reply and makes the whole request fail, whatever arrived before.
 */
#include "update/HttpFetch.h"

#include "platform/Sha256.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <functional>

namespace tavimo {

namespace {

// Qt applies this to a stall, not to the whole request: a long download may take longer as long as
// bytes keep coming.
constexpr int transferTimeoutMs = 60'000;
constexpr qint64 chunkBytes = 1 << 20;

// Runs one GET to its end, handing each piece of a status-200 body to `take`, which
// answers false to stop. True when the whole body of a 200 answer arrived.
bool run(const QUrl& url, const QList<QSslCertificate>& trusted, const std::function<bool(QByteArrayView)>& take) {
    // QNetworkAccessManager also opens other schemes, such as file, so they are turned away before
    // a request exists.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (!trusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(trusted);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = client.get(request);
    // Qt stops reading from the network while this buffer is full, so a large body doesn't pile up
    // in memory.
    reply->setReadBufferSize(chunkBytes);

    bool ok = true;
    QEventLoop loop;
    auto stop = [&] {
        ok = false;
        reply->abort();
    };
    auto drain = [&] {
        if (!ok) return;
        // A reply that failed before any answer has no status; toInt then gives 0, which stops it
        // as well.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return stop();
        while (ok && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(chunkBytes);
            if (!take(piece)) stop();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    // Takes what was still buffered when the reply finished, and checks the status of an answer
    // whose body is empty.
    drain();
    ok = ok && reply->error() == QNetworkReply::NoError &&
         reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // Deleted while the client and the locals its slots capture still exist.
    delete reply;
    return ok;
}

} // namespace

HttpFetch::HttpFetch(QList<QSslCertificate> trusted) : trusted_(std::move(trusted)) {}

std::optional<QByteArray> HttpFetch::get(const QUrl& url, qint64 limit, bool* tooLong) const {
    QByteArray body;
    bool past = false;
    const bool ok = run(url, trusted_, [&](QByteArrayView piece) {
        // With a limit of 10 and 8 bytes held, a piece of 3 is refused, while a piece of 2 still
        // fits.
        past = body.size() + piece.size() > limit;
        if (past) return false;
        body.append(piece);
        return true;
    });
    if (tooLong) *tooLong = past;
    if (!ok) return std::nullopt;
    return body;
}

HttpFetch::Download HttpFetch::download(const QUrl& url, qint64 limit, QIODevice& out, Sha256& digest) const {
    qint64 received = 0;
    Download failure = Download::failed;
    const bool ok = run(url, trusted_, [&](QByteArrayView piece) {
        received += piece.size();
        // Checked first, so the piece that passes the limit is neither hashed nor written. Earlier
        // pieces stay in `out` and `digest`, which the caller has to discard unless the result is
        // done.
        if (received > limit) {
            failure = Download::tooLong;
            return false;
        }
        digest.add(piece);
        if (out.write(piece.data(), piece.size()) != piece.size()) {
            failure = Download::notWritten;
            return false;
        }
        return true;
    });
    return ok ? Download::done : failure;
}

} // namespace tavimo
