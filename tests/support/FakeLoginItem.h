/*
 * Simulates registering a login item: the status changes only when the matching call succeeds, and
 * each attempt is logged as a short word in `calls`.
 */
#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

namespace tavimo::test {

// A login item whose answers the test sets; records each call.
class FakeLoginItem final : public LoginItem {
public:
    Status current = Status::notRegistered;
    // The status a successful registration leads to; set another value to play an outcome other
    // than enabled.
    Status afterRegister = Status::enabled;
    std::optional<QString> registerError, unregisterError;
    QStringList calls;

    Status status() const override { return current; }
    std::optional<QString> registerItem() override {
        calls << QStringLiteral("register");
        // A scripted error leaves the status untouched, though the attempt is already logged.
        if (!registerError) current = afterRegister;
        return registerError;
    }
    std::optional<QString> unregisterItem() override {
        calls << QStringLiteral("unregister");
        if (!unregisterError) current = Status::notRegistered;
        return unregisterError;
    }
    void openLoginItemsSettings() override { calls << QStringLiteral("open settings"); }
};

} // namespace tavimo::test
