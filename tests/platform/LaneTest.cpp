#include "platform/Dispatch.h"
#include "support/HeldQueues.h"

#include <gtest/gtest.h>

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

} // namespace
