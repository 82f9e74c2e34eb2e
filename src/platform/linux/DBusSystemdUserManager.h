#pragma once

#include "platform/linux/SystemdUserManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <atomic>
#include <chrono>
#include <memory>

namespace tavimo {

// How long a call waits for the manager, and how long after one it left unanswered the
// next calls are not sent at all (each counts as no answer at once), so that a manager
// that has stopped answering costs one wait, not one per call (a quit gives back many).
struct ManagerBounds {
    std::chrono::milliseconds answerWithin{2000};
    std::chrono::milliseconds quietAfterNoAnswer{10000};
};

// The user's systemd manager over the session bus (org.freedesktop.systemd1).
class DBusSystemdUserManager final : public SystemdUserManager {
public:
    explicit DBusSystemdUserManager(const QDBusConnection& bus, ManagerBounds bounds = {});

    // The manager on the user's session bus (or on `bus`); none where no bus or no
    // manager answers.
    static std::unique_ptr<DBusSystemdUserManager> connect();
    static std::unique_ptr<DBusSystemdUserManager> connect(const QDBusConnection& bus, ManagerBounds bounds = {});

    std::optional<QString> unitOfProcess(std::int32_t pid) const override;
    ManagerReply<std::vector<std::int32_t>> unitProcesses(const QString& unit) const override;
    ManagerReply<std::uint64_t> cpuWeight(const QString& unit) const override;
    std::optional<QString> slice(const QString& unit) const override;
    ManagerSaid setCPUWeight(const QString& unit, std::uint64_t weight) override;
    ManagerSaid startScope(const QString& scope, const QString& slice, std::int32_t pid, std::uint64_t weight) override;
    ManagerSaid attach(const QString& unit, std::int32_t pid) override;

private:
    ManagerReply<QVariant> unitProperty(const QString& unit, const QString& name) const;
    // One call within the bounds; an error reply stands for no answer.
    QDBusMessage call(const QDBusMessage& message) const;

    QDBusConnection bus_;
    ManagerBounds bounds_;
    // Until when (steady clock, ms) calls count as unanswered without being sent.
    mutable std::atomic<qint64> quietUntil_{0};
};

} // namespace tavimo
