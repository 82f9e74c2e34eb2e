#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <optional>

class QIODevice;

namespace tavimo {

class Sha256;

// Blocking HTTP(S) requests for the updaters' background tasks. Each request runs on
// a client of its own in the calling thread (no cache, cookies or credentials kept),
// and no answer is read past the limit its caller gives.
class HttpFetch {
public:
    enum class Download { done, failed, tooLong, notWritten };

    // `trusted`: certificates trusted beside the system's (none in the app).
    explicit HttpFetch(QList<QSslCertificate> trusted = {});

    // The body of a status-200 answer of at most `limit` bytes; none otherwise, with
    // `tooLong` (when given) set for an answer that came but ran past the limit.
    std::optional<QByteArray> get(const QUrl& url, qint64 limit, bool* tooLong = nullptr) const;
    // Streams the body of a status-200 answer into `out`, adding it to `digest` on the
    // way, and stops as soon as it passes `limit` bytes.
    Download download(const QUrl& url, qint64 limit, QIODevice& out, Sha256& digest) const;

private:
    QList<QSslCertificate> trusted_;
};

} // namespace tavimo
