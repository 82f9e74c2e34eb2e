#pragma once

#include "platform/UnmountWatch.h"

namespace tavimo::test {

// Keeps the watcher so the test can announce unmounts.
class FakeUnmountWatch final : public UnmountWatch {
public:
    std::function<void(const QString&)> willUnmount;
    int watches = 0;

    void watch(std::function<void(const QString& volume)> callback) override {
        ++watches;
        willUnmount = std::move(callback);
    }
    void announce(const QString& volume) {
        if (willUnmount) willUnmount(volume);
    }
};

} // namespace tavimo::test
