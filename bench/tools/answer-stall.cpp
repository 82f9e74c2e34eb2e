// How long the main thread stalls, and how much memory the process adds, while the app's
// server clients take one large answer from a stand-in server on 127.0.0.1: the Ollama
// client's "api/ps", "api/tags" and speed test, a geolocation answer and a blocklist.
// The stand-in serves from a thread of its own, so only the client's work lands on the
// main thread; a 1 ms timer there records the longest gap between its turns.
// Usage: tavimo_answer_stall [MEGABYTES] [declared|streamed]
//   declared: the answer states its length; streamed: it does not (read until close).
#include "models/Ollama.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/ServerAnswers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

using namespace tavimo;

namespace {

// Answers every request with the body set for its path (404 when none), from its thread.
class StandIn final : public QObject {
public:
    explicit StandIn(bool declared) : declared_(declared) {}

    void set(const QByteArray& path, QByteArray body) {
        QMutexLocker lock(&mutex_);
        bodies_[path] = std::move(body);
    }
    quint16 start() {
        moveToThread(&thread_);
        thread_.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(this, [&] {
            server_ = new QTcpServer(this);
            server_->listen(QHostAddress::LocalHost, 0);
            port = server_->serverPort();
            connect(server_, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = server_->nextPendingConnection()) {
                    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request(socket); });
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
        }, Qt::BlockingQueuedConnection);
        return port;
    }
    void stop() {
        QMetaObject::invokeMethod(this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

private:
    void request(QTcpSocket* socket) {
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        socket->setProperty("head", head);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0 || socket->property("answered").toBool()) return;
        const qsizetype length = [&] {
            const qsizetype at = head.toLower().indexOf("content-length:");
            return at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        }();
        if (head.size() < end + 4 + length) return;
        socket->setProperty("answered", true);
        const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
        QByteArray body;
        bool found = false;
        {
            QMutexLocker lock(&mutex_);
            const auto it = bodies_.find(path);
            if (it != bodies_.end()) { body = it->second; found = true; }
        }
        QByteArray out = "HTTP/1.1 " + QByteArray(found ? "200 OK" : "404 Not Found") +
                         "\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (declared_) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket->write(out + "\r\n");
        // The body goes out as the client takes it, so a client that stops reading stops it.
        auto sent = std::make_shared<qsizetype>(0);
        auto more = [socket, body, sent] {
            if (socket->state() != QAbstractSocket::ConnectedState) return;
            if (*sent >= body.size()) return;
            if (socket->bytesToWrite() > (1 << 20)) return;
            const qsizetype piece = qMin<qsizetype>(1 << 20, body.size() - *sent);
            socket->write(body.constData() + *sent, piece);
            *sent += piece;
            if (*sent >= body.size()) socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    bool declared_;
    QThread thread_;
    QTcpServer* server_ = nullptr;
    QMutex mutex_;
    std::map<QByteArray, QByteArray> bodies_;
};

qint64 statusKB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the peak resident size to the present one.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

struct Figures {
    double longestGapMs = 0;
    double wallMs = 0;
    double mainCpuMs = 0;
    double peakAddedMB = 0;
};

// Processor time this (the main) thread has used.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs `start`, turns the main loop until `done` holds, and records the longest gap
// between two turns of a 1 ms timer, the time taken and the peak memory added.
Figures measure(const std::function<void()>& start, const std::function<bool()>& done) {
    resetPeak();
    const qint64 before = statusKB("VmRSS:");
    const double cpuBefore = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
        if (done()) loop.quit();
    });
    tick.start(1);
    start();
    last = clock.nsecsElapsed();
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    Figures f;
    f.wallMs = clock.nsecsElapsed() / 1e6;
    f.mainCpuMs = threadCpuMs() - cpuBefore;
    // A few more turns: whatever the answer left behind is freed on them.
    QEventLoop after;
    QTimer::singleShot(300, &after, &QEventLoop::quit);
    after.exec();
    tick.stop();
    f.longestGapMs = longest / 1e6;
    f.peakAddedMB = (statusKB("VmHWM:") - before) / 1024.0;
    return f;
}

QByteArray repeatTo(qint64 bytes, const QByteArray& head, const QByteArray& item, const QByteArray& tail) {
    QByteArray out = head;
    out.reserve(bytes + item.size() + tail.size());
    bool first = true;
    while (out.size() + tail.size() < bytes) {
        if (!first) out += ',';
        out += item;
        first = false;
    }
    return out + tail;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    const bool declared = argc <= 2 || QByteArray(argv[2]) != "streamed";
    const qint64 bytes = megabytes * 1000 * 1000;

    StandIn server(declared);
    const quint16 port = server.start();
    const QByteArray model = R"({"name":"llama3.1:8b","model":"llama3.1:8b","size":6654289920,"size_vram":5000000000,)"
                             R"("digest":"46e0c10c039e019119339687c3c1757cc81b9da49709a3b3924863ba87ca666e",)"
                             R"("details":{"parent_model":"","format":"gguf","family":"llama","families":["llama"],)"
                             R"("parameter_size":"8.0B","quantization_level":"Q4_K_M"},)"
                             R"("expires_at":"2026-12-16T08:14:31.837531-07:00"})";
    const QByteArray manyModels = repeatTo(bytes, R"({"models":[)", model, "]}");
    server.set("/api/tags", manyModels);
    server.set("/api/ps", R"({"models":[{"name":"m"}]})");
    server.set("/api/generate", repeatTo(bytes, R"({"model":"m","response":")", "word ",
                                         R"(","done":true,"eval_count":160,"eval_duration":2000000000})").replace(",word", "word"));
    server.set("/json", repeatTo(bytes, R"({"city":"Berlin","country":"DE","org":")", "AS1 ",
                                 R"("})").replace(",AS1", "AS1"));
    QByteArray hosts;
    hosts.reserve(bytes + 64);
    for (qint64 i = 0; hosts.size() < bytes; ++i) hosts += "0.0.0.0 ads" + QByteArray::number(i) + ".tracker.example.com\n";
    server.set("/hosts", hosts);

    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    std::printf("answers of %lld MB, %s, stand-in server on 127.0.0.1:%u\n", static_cast<long long>(megabytes),
                declared ? "length declared" : "length not declared", port);
    std::printf("%-22s %14s %10s %12s %14s\n", "answer", "longest gap", "wall", "main CPU", "peak added");
    const auto report = [](const char* what, const Figures& f) {
        std::printf("%-22s %11.1f ms %7.0f ms %9.1f ms %11.1f MB\n", what, f.longestGapMs, f.wallMs, f.mainCpuMs,
                    f.peakAddedMB);
        std::fflush(stdout);
    };
    // The machine's own noise: the same timer over half a second with nothing asked.
    bool rested = false;
    report("(nothing asked)", measure([&] { QTimer::singleShot(500, [&] { rested = true; }); }, [&] { return rested; }));

    Ollama::Config config;
    config.base = QUrl(base);
    config.pollInterval = 0;
    config.restoreAtStart = false;
    config.timeouts = {60, 60, 60, 60, 60};
    Ollama ollama(config, &defaults);
    {
        QEventLoop wait;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &wait, [&] { if (!ollama.isPolling()) wait.quit(); });
        check.start(1);
        wait.exec();
    }

    // api/ps: the loaded list is the large one for this answer.
    server.set("/api/ps", manyModels);
    report("Ollama api/ps", measure([&] { ollama.pollLoaded(); }, [&] { return !ollama.isPolling(); }));
    server.set("/api/ps", R"({"models":[{"name":"m"}]})");
    {
        QEventLoop wait;
        QTimer check;
        ollama.pollLoaded();
        QObject::connect(&check, &QTimer::timeout, &wait, [&] { if (!ollama.isPolling()) wait.quit(); });
        check.start(1);
        wait.exec();
    }

    bool listed = false;
    QObject::connect(&ollama, &Ollama::changed, &app, [&] { listed = true; });
    report("Ollama api/tags", measure([&] { listed = false; ollama.fetchInstalled(); }, [&] { return listed; }));

    report("Ollama speed test", measure([&] { ollama.measureSpeed(false); },
                                        [&] { return !ollama.isMeasuring() && !ollama.isPolling(); }));

    defaults.setString(QLatin1String(NetworkMonitor::geolocationServiceKey), base);
    NetworkMonitor::Lookups lookups;
    NetworkMonitor monitor(defaults, Clock::system(), std::move(lookups));
    report("geolocation", measure([&] { monitor.lookUpServerInfo({}); }, [&] { return monitor.infoPending().empty(); }));

    RuleBook book(defaults, Clock::system(), AnswerClient::shared(), dir.filePath(QStringLiteral("lists")));
    bool added = false;
    report("blocklist", measure([&] { added = book.addCustomList(base + QStringLiteral("/hosts"), QStringLiteral("Big")); },
                                [&] { return added && book.downloading().empty(); }));

    server.stop();
    return 0;
}
