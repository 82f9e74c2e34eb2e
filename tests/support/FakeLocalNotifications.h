/*
 * Stores posted notices in a list instead of showing them, so a test can compare what was sent and
 * in which order.
 */
#pragma once

#include "platform/LocalNotifications.h"

#include <QString>
#include <vector>

namespace tavimo::test {

// Keeps every notice posted, in order.
class FakeLocalNotifications final : public LocalNotifications {
public:
    struct Notice {
        QString identifier;
        QString title;
        QString body;
        NoticeSound sound = NoticeSound::none;
        // Compares all four fields, so a notice differing only in sound is unequal.
        bool operator==(const Notice&) const = default;
    };

    void post(const QString& identifier, const QString& title, const QString& body, NoticeSound sound) override {
        posted.push_back({identifier, title, body, sound});
    }

    std::vector<Notice> posted;
};

} // namespace tavimo::test
