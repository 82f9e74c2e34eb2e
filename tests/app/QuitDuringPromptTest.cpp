#include "app/BoostHub.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace tavimo;
using namespace tavimo::test;

// Quit while a boost's password prompt is up: the prompt is ended at once (it answers as a
// failure), the boost's job finishes without it, and the quit's restore puts back what
// that job changed; the quit never waits on a person.
TEST(QuitDuringPrompt, QuitEndsTheBoostsPromptAndLeavesNothingChanged) {
    HeldQueues queues;
    BoostHub h(8, &queues);
    queues.drain();
    h.run(300, QStringLiteral("Editor"), 1, true);
    h.apps.activate(RunningApp{300, true, std::nullopt, std::nullopt});
    h.run(301, QStringLiteral("Mail"), 10);
    h.hub().tick();

    std::promise<void> promptUp;
    bool promptEnded = false;
    // Nobody answers the prompt: it waits until the job is called off (or, where nothing
    // calls it off, until the test gives up on it).
    h.runner.adminHandler = [&](const QStringList&) {
        std::mutex mutex;
        std::condition_variable ended;
        dispatch::CallOff callOff([&] {
            std::lock_guard lock(mutex);
            promptEnded = true;
            ended.notify_all();
        });
        promptUp.set_value();
        std::unique_lock lock(mutex);
        ended.wait_for(lock, std::chrono::seconds(10), [&] { return promptEnded; });
        return AdminOutcome::failed(QStringLiteral("The admin step was stopped before it finished."));
    };
    h.hub().boostNow();
    std::thread worker(queues.takeBackground());
    promptUp.get_future().wait();

    h.hub().restoreAll();
    EXPECT_TRUE(promptEnded) << "the quit waited for the prompt";
    EXPECT_FALSE(h.control.background.count(301)) << "what the boost held stayed held";
    worker.join();
    queues.drain();
    EXPECT_FALSE(h.control.background.count(301));
    EXPECT_EQ(h.control.nice[300], 0);
}
