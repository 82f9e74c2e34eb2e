#include "support/ChildTestRun.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// A child test program that hangs is ended at its bound and fails the test that started
// it, so it cannot outlive the test runner's own bound.
TEST(ChildTestRun, AChildThatHangsIsEndedAtItsBound) {
    if (tavimo::test::inChildTestRun()) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    EXPECT_NONFATAL_FAILURE(tavimo::test::runInChildTest({}, {}, 2000), "did not end within 2000 ms");
}
