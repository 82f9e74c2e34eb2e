/*
 * Keeps each posted notice in order, repeats of an identifier included, so a test can compare the
 * whole list.
 */
#pragma once

#include "platform/UserNotifications.h"

#include <QStringList>
#include <vector>

namespace tavimo::test {

// Records the notices instead of showing them.
class FakeUserNotifications final : public UserNotifications {
public:
    struct Notice {
        QString identifier, title, body;
        // Lets tests compare notices by all three texts.
        bool operator==(const Notice&) const = default;
    };
    void post(const QString& identifier, const QString& title, const QString& body) override {
        posted.push_back({identifier, title, body});
    }
    std::vector<Notice> posted;
};

} // namespace tavimo::test
