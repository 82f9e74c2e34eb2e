#pragma once

#include "platform/linux/SystemdUserManager.h"

#include <QDBusConnection>
#include <memory>

namespace tavimo {

// The user's systemd manager over the session bus (org.freedesktop.systemd1).
class DBusSystemdUserManager final : public SystemdUserManager {
public:
    explicit DBusSystemdUserManager(const QDBusConnection& bus);

    // The manager on the user's session bus (or on `bus`); none where no bus or no
    // manager answers.
    static std::unique_ptr<DBusSystemdUserManager> connect();
    static std::unique_ptr<DBusSystemdUserManager> connect(const QDBusConnection& bus);

    std::optional<QString> unitOfProcess(std::int32_t pid) const override;
    std::optional<std::vector<std::int32_t>> unitProcesses(const QString& unit) const override;
    std::optional<std::uint64_t> cpuWeight(const QString& unit) const override;
    std::optional<QString> slice(const QString& unit) const override;
    bool setCPUWeight(const QString& unit, std::uint64_t weight) override;
    bool startScope(const QString& scope, const QString& slice, std::int32_t pid, std::uint64_t weight) override;
    bool attach(const QString& unit, std::int32_t pid) override;

private:
    std::optional<QVariant> unitProperty(const QString& unit, const QString& name) const;

    QDBusConnection bus_;
};

} // namespace tavimo
