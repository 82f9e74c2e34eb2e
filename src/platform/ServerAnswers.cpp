#include "platform/ServerAnswers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace tavimo {

namespace {

// The reply's buffer holds at most this much before the client stops reading the
// socket, so a fast server cannot fill memory ahead of the cap's check.
constexpr qint64 readBufferBytes = 256 * 1024;

// Network-layer and proxy failures (a dropped connection, a time-out): the request got
// no whole answer, so what came of its body is none.
bool cutOff(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QNetworkAccessManager* plainClient() {
    auto* http = new QNetworkAccessManager();
    // Qt waits forever by default; a request that hears nothing for a minute fails,
    // as HTTP clients usually do, so no download stays "under way" for the run.
    http->setTransferTimeout(60'000);
    return http;
}

} // namespace

CappedBody::CappedBody(QNetworkReply& reply, qint64 cap) : reply_(reply), cap_(cap) {
    reply.setReadBufferSize(readBufferBytes);
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [this] { metaData(); });
    QObject::connect(&reply, &QNetworkReply::readyRead, &reply, [this] { drain(); });
}

void CappedBody::metaData() {
    if (cap_ <= 0 || tooLong_) return;
    const QVariant declared = reply_.header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > cap_) {
        tooLong_ = true;
        reply_.abort();
    }
}

void CappedBody::drain() {
    while (!tooLong_ && reply_.isOpen() && reply_.bytesAvailable() > 0) {
        if (cap_ <= 0) {
            reply_.skip(reply_.bytesAvailable());
            continue;
        }
        if (body_.size() + reply_.bytesAvailable() > cap_) {
            tooLong_ = true;
            body_ = QByteArray();
            reply_.abort();
            return;
        }
        body_ += reply_.readAll();
    }
}

ServerAnswer CappedBody::answer() {
    drain();
    ServerAnswer answer;
    const QVariant status = reply_.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) answer.status = status.toInt();
    answer.tooLong = tooLong_;
    if (!tooLong_ && !cutOff(reply_.error())) answer.body = std::move(body_);
    body_ = QByteArray();
    return answer;
}

struct AnswerClient::Thread {
    QThread thread;
    QObject worker;  // lives on `thread`; requests are queued to it
    Maker make;
    QNetworkAccessManager* http = nullptr;  // made on `thread` at the first request
};

AnswerClient::AnswerClient(Maker make) : thread_(std::make_unique<Thread>()) {
    thread_->make = std::move(make);
    thread_->thread.setObjectName(QStringLiteral("Server answers"));
    thread_->worker.moveToThread(&thread_->thread);
    thread_->thread.start();
}

AnswerClient::~AnswerClient() {
    // The client and its replies belong to the thread, so they end there.
    Thread* t = thread_.get();
    QMetaObject::invokeMethod(&t->worker, [t] {
        delete t->http;
        t->http = nullptr;
    }, Qt::BlockingQueuedConnection);
    t->thread.quit();
    t->thread.wait();
}

void AnswerClient::send(Request request, std::function<void(ServerAnswer)> read) {
    Thread* t = thread_.get();
    QMetaObject::invokeMethod(&t->worker, [t, request = std::move(request), read = std::move(read)] {
        if (!t->http) {
            t->http = t->make ? t->make() : plainClient();
        }
        QNetworkReply* reply = request.post ? t->http->post(request.request, *request.post)
                                            : t->http->get(request.request);
        auto body = std::make_shared<CappedBody>(*reply, request.cap);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, read] {
            reply->deleteLater();
            read(body->answer());
        });
    }, Qt::QueuedConnection);
}

AnswerClient& AnswerClient::shared() {
    // Kept for the whole run: answers under way at quit are simply never read.
    static AnswerClient* client = new AnswerClient();
    return *client;
}

} // namespace tavimo
