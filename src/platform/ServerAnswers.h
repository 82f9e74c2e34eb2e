#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavimo {

// What a server answered to one request, as an `AnswerClient` read it.
struct ServerAnswer {
    // The HTTP status; none when no HTTP answer came (refused, dropped, timed out).
    std::optional<int> status;
    // The whole body when it was kept and stayed within its cap; else empty.
    QByteArray body;
    // The body passed its cap: the reply was aborted there and nothing of it is kept,
    // so the answer reads as an unreadable one.
    bool tooLong = false;
};

// Reads a reply's body as it arrives, keeping at most `cap` bytes: a reply that
// declares or sends more is aborted at once, and what it sent is dropped. A cap of 0
// keeps nothing: the body is read and thrown away, so only the status counts. Lives
// with the reply (its child).
class CappedBody {
public:
    CappedBody(QNetworkReply& reply, qint64 cap);
    // At the end of the reply: what the server answered.
    ServerAnswer answer();

private:
    void metaData();
    void drain();

    QNetworkReply& reply_;
    qint64 cap_;
    QByteArray body_;
    bool tooLong_ = false;
};

// An HTTP client on a thread of its own. A request goes out there, its answer is read
// there as it arrives (never past its cap) and the caller's `read` runs there with the
// whole answer, so neither a large answer nor its parsing holds up the interface.
// `read` hands what it made to the main thread itself.
class AnswerClient {
public:
    // Makes the client's network access manager, on the client's thread; none: a
    // plain one that gives up on a request silent for a minute.
    using Maker = std::function<QNetworkAccessManager*()>;

    explicit AnswerClient(Maker make = {});
    // Ends the thread; answers still under way are dropped unread.
    ~AnswerClient();
    AnswerClient(const AnswerClient&) = delete;
    AnswerClient& operator=(const AnswerClient&) = delete;

    struct Request {
        QNetworkRequest request;
        // POSTs this body when set, else GETs.
        std::optional<QByteArray> post;
        // The most body bytes kept (0: none, the body is only drained).
        qint64 cap = 0;
    };
    void send(Request request, std::function<void(ServerAnswer)> read);

    // The app's client for answers from servers out on the internet, made on first use.
    static AnswerClient& shared();

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace tavimo
