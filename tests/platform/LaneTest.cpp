#include "platform/Dispatch.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "support/HeldQueues.h"
#include "support/HungCommand.h"
#include "support/PromptStandIn.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstddef>
#include <future>
#include <new>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Jobs run one at a time in the order handed in; each is made when its turn comes, after the
// answer of the one before it, and the lane says it works from the first until the last answer.
TEST(Lane, OneJobAtATimeEachMadeAfterTheAnswerBeforeIt) {
    HeldQueues queues;
    QStringList trace;
    int busyChanges = 0;
    dispatch::Lane lane(queues.queues(), nullptr, [&] { ++busyChanges; });
    int state = 0;
    for (int job = 1; job <= 2; ++job)
        lane.runPrepared([&, job]() -> dispatch::Lane::Work {
            trace << QStringLiteral("prepare %1 sees %2").arg(job).arg(state);
            return [&, job]() -> dispatch::Lane::Answer {
                trace << QStringLiteral("work %1").arg(job);
                return [&, job] { state = job; };
            };
        });
    // Nothing to do: skipped without a turn off the main thread.
    lane.runPrepared([] { return dispatch::Lane::Work(); });
    EXPECT_TRUE(lane.busy());
    EXPECT_EQ(busyChanges, 1);
    EXPECT_EQ(trace, QStringList{"prepare 1 sees 0"});
    ASSERT_EQ(queues.background.size(), 1u);
    queues.runBackground();
    EXPECT_TRUE(queues.background.empty()) << "the next waits for this one's answer";
    queues.runMain();
    queues.drain();
    EXPECT_EQ(trace, (QStringList{"prepare 1 sees 0", "work 1", "prepare 2 sees 1", "work 2"}));
    EXPECT_EQ(state, 2);
    EXPECT_FALSE(lane.busy());
    EXPECT_EQ(busyChanges, 2);
}

// Closed, the lane drops what has not started and takes nothing more.
TEST(Lane, CloseDropsWhatHasNotStarted) {
    HeldQueues queues;
    int ran = 0;
    dispatch::Lane lane(queues.queues(), nullptr);
    for (int job = 0; job < 2; ++job)
        lane.run([&]() -> dispatch::Lane::Answer {
            ++ran;
            return {};
        });
    lane.close();
    lane.run([&]() -> dispatch::Lane::Answer {
        ++ran;
        return {};
    });
    queues.drain();
    EXPECT_EQ(ran, 0);
}

// Spins the main thread's events until `done`, for at most 10 s.
template <typename Done> bool serveUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The shared pool full of long work (a disk walk on each of a 2-core laptop's threads)
// does not hold the lane: its job runs and answers while that work still runs.
TEST(Lane, JobRunsAndAnswersWhileTheSharedPoolIsFull) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int oldMax = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    std::promise<void> latch;
    const std::shared_future<void> open = latch.get_future().share();
    std::atomic<int> holding = 0;
    for (int i = 0; i < 2; ++i)
        dispatch::background([open, &holding] {
            ++holding;
            open.wait();
        });
    ASSERT_TRUE(serveUntil([&] { return holding == 2; }));

    QStringList order;
    std::mutex orderMutex;
    const auto note = [&](const QString& event) {
        std::lock_guard lock(orderMutex);
        order << event;
    };
    {
        dispatch::Lane lane({}, nullptr);
        lane.run([&]() -> dispatch::Lane::Answer {
            note(QStringLiteral("job"));
            return [&] { note(QStringLiteral("answer")); };
        });
        serveUntil([&] { return !lane.busy(); });
        note(QStringLiteral("pool free"));
        latch.set_value();
        pool->waitForDone();
        serveUntil([&] { return !lane.busy(); });
    }
    pool->setMaxThreadCount(oldMax);
    EXPECT_EQ(order.join(QStringLiteral(", ")), QStringLiteral("job, answer, pool free"));
}

// Closing a lane whose job waits on a program that never ends (a prompt nobody answers)
// ends that program and all it started at once, as a failure of the job's wait, and does
// not wait for it; what the job would run after it fails at once and starts nothing. A
// line that already runs as root is work the user allowed: the close stops the wait for
// it, not the line, which goes on to its end.
TEST(Lane, CloseEndsAJobsWaitOnAProgramThatNeverEnds) {
    enum class Kind { tool, unansweredPrompt, rootLine };
    struct Case {
        const char* name;
        Kind kind;
    };
    for (const Case& c : {Case{"tool", Kind::tool}, Case{"prompt nobody answers", Kind::unansweredPrompt},
                          Case{"admin line running as root", Kind::rootLine}}) {
        SCOPED_TRACE(c.name);
        if (c.kind == Kind::rootLine && ::geteuid() != 0) {
            std::printf("skipped %s: without root the line would go to the password prompt\n", c.name);
            continue;
        }
        test::HungCommand hung;
        test::PromptStandIn prompt;
        TempDir dir;
        const QString afterClose = dir.file(QStringLiteral("after close"));
        // Shared with the job, which may outlive this scope on the old code's failure.
        struct Outcome {
            std::optional<ProcessResult> tool;
            std::optional<AdminOutcome> admin, next;
        };
        const auto outcome = std::make_shared<Outcome>();
        auto lane = std::make_unique<dispatch::Lane>(dispatch::Queues{}, nullptr);
        const std::optional<QString> via =
            c.kind == Kind::unansweredPrompt ? std::optional<QString>(prompt.program()) : std::nullopt;
        lane->run([&c, outcome, via, line = hung.line(),
                   next = QStringLiteral("touch ") + shellQuote(afterClose)]() -> dispatch::Lane::Answer {
            LinuxCommandRunner runner({}, via);
            if (c.kind != Kind::tool) outcome->admin = runner.runAdmin({line});
            else outcome->tool = runner.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
            outcome->next = runner.runAdmin({next});
            return {};
        });
        const std::optional<pid_t> pid =
            c.kind == Kind::unansweredPrompt ? prompt.pid() : hung.pid();
        ASSERT_TRUE(pid) << "the line never started";

        auto closing = std::async(std::launch::async, [&] { lane->close(); });
        const bool closed = closing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!closed) {
            ::kill(-*pid, SIGKILL);
            ::kill(*pid, SIGKILL);
        }
        closing.wait();
        EXPECT_TRUE(closed) << "the close waited for the program";
        const QString stopped = QStringLiteral("The admin step was stopped before it finished.");
        switch (c.kind) {
        case Kind::tool:
            EXPECT_TRUE(test::HungCommand::groupEnds(*pid)) << "left running after the close";
            EXPECT_EQ(outcome->tool, ProcessResult{});
            break;
        case Kind::unansweredPrompt:
            EXPECT_EQ(outcome->admin, AdminOutcome::failed(stopped)) << "nothing of it ran";
            EXPECT_FALSE(hung.pid(std::chrono::milliseconds(0))) << "the line ran";
            EXPECT_NE(::kill(*pid, 0), 0) << "the prompt was left up";
            break;
        case Kind::rootLine:
            EXPECT_EQ(outcome->admin, AdminOutcome::unfinished(QStringLiteral("The admin step is still running.")));
            EXPECT_EQ(::kill(*pid, 0), 0) << "the line was cut";
            break;
        }
        // Nothing of the line after the close was started.
        EXPECT_EQ(outcome->next, AdminOutcome::failed(stopped));
        EXPECT_FALSE(QFile::exists(afterClose)) << "a program started after the close";
    }
}

// A lane gone while its answer is still on the way to a context that outlives it: the
// answer is dropped and nothing of the lane is read (here its place holds a new lane, which
// must see none of it).
TEST(Lane, AnAnswerArrivingAfterTheLaneIsGoneIsDropped) {
    HeldQueues queues;
    alignas(dispatch::Lane) std::byte place[sizeof(dispatch::Lane)];
    bool answered = false;
    auto* lane = new (place) dispatch::Lane(queues.queues(), nullptr);
    lane->run([&]() -> dispatch::Lane::Answer { return [&] { answered = true; }; });
    queues.runBackground();
    lane->~Lane();
    int busyChanges = 0;
    lane = new (place) dispatch::Lane(queues.queues(), nullptr, [&] { ++busyChanges; });
    queues.drain();
    EXPECT_FALSE(answered) << "the answer of a lane that is gone ran";
    EXPECT_EQ(busyChanges, 0) << "the answer reached what took the lane's place";
    EXPECT_FALSE(lane->busy());
    lane->~Lane();
}

} // namespace
