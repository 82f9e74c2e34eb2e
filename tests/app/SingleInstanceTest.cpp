#include "app/SingleInstance.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tavimo;

namespace {

// Runs `client` on its own thread (its socket calls block) while this thread
// serves events; returns its answer.
template <class Fn>
auto whileServing(Fn client) {
    std::atomic<bool> done = false;
    decltype(client()) answer{};
    std::thread t([&] {
        answer = client();
        done = true;
    });
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    t.join();
    return answer;
}

} // namespace

TEST(SingleInstance, SecondCopyHandsOverAndTheFirstReopens) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Tavimo.sock"));

    SingleInstance none(path);
    EXPECT_FALSE(none.handOverToRunningCopy(200));

    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    const bool handedOver = whileServing([&] { return SingleInstance(path).handOverToRunningCopy(); });
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(reopened.count(), 1);
}

// A running copy whose main thread is held up (an administrator prompt, a long
// tick) cannot answer at once. A later copy must still end and leave the socket to
// it, and the request is taken once the running copy is free again.
TEST(SingleInstance, BusyRunningCopyGetsTheRequestLaterAndNoSecondCopyStarts) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Tavimo.sock"));
    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    // No events are served here while the later copy starts: the first one is busy.
    SingleInstance later(path);
    EXPECT_TRUE(later.handOverToRunningCopy(200));
    EXPECT_EQ(reopened.count(), 0);

    EXPECT_TRUE(test::waitUntil([&] { return reopened.count() == 1; }));
    // The first copy still answers the copies after it.
    EXPECT_TRUE(whileServing([&] { return SingleInstance(path).handOverToRunningCopy(); }));
    EXPECT_EQ(reopened.count(), 2);
}

TEST(SingleInstance, OtherTalkIsIgnored) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Tavimo.sock"));
    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    for (const QByteArray& message : {QByteArray("quit\n"), QByteArray(200, 'x')}) {
        const QByteArray answer = whileServing([&] {
            QLocalSocket s;
            s.connectToServer(path);
            if (!s.waitForConnected(1000)) return QByteArray("no connection");
            s.write(message);
            s.waitForBytesWritten(1000);
            s.waitForDisconnected(1000);
            return s.readAll();
        });
        EXPECT_EQ(answer, QByteArray());
    }
    EXPECT_EQ(reopened.count(), 0);
}

TEST(SingleInstance, SocketLeftByACrashedCopyIsTakenOver) {
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("Tavimo.sock"), "stale");
    SingleInstance first(path);
    EXPECT_FALSE(first.handOverToRunningCopy(200));
    EXPECT_TRUE(first.listen());
}
