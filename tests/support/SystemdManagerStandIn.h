#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavimo::test {

class SystemdManagerHandler;

// A stand-in for the user's systemd manager (org.freedesktop.systemd1) on a test bus.
// It answers on a thread of its own, so a caller's blocking calls from the test's
// thread get their answers. It takes each call only in the form the real manager's
// methods and properties have (systemd's org.freedesktop.systemd1(5): GetUnit s → o,
// GetUnitByPID u → o, GetUnitProcesses s → a(sus), SetUnitProperties s b a(sv),
// StartTransientUnit s s a(sv) a(sa(sv)) → o, AttachProcessesToUnit s s au; CPUWeight t,
// Slice s, Id s, PIDs au) and answers anything else as sd-bus does (InvalidArgs,
// UnknownMethod, UnknownInterface, UnknownProperty), so a caller that sends other types
// fails here as it would on a desktop. Refusals follow the real manager: no unit for a
// process, no such unit, and no moving a process back into a unit without delegation.
class SystemdManagerStandIn {
public:
    struct Unit {
        std::vector<std::int32_t> pids;
        std::uint64_t cpuWeight = UINT64_MAX;  // what systemd reports for "not set"
        QString slice = QStringLiteral("app.slice");
        bool delegate = false;
        bool transient = false;
    };

    // Connects to the bus at `address` and takes the manager's name there.
    explicit SystemdManagerStandIn(const QString& address);
    ~SystemdManagerStandIn();
    SystemdManagerStandIn(const SystemdManagerStandIn&) = delete;
    SystemdManagerStandIn& operator=(const SystemdManagerStandIn&) = delete;

    bool up() const { return up_; }

    void addUnit(const QString& name, Unit unit);
    std::optional<Unit> unit(const QString& name) const;
    // Every later call of `member` is answered with this error.
    void failWith(const QString& member, const QString& errorName, const QString& text);
    // While silent it takes every call and answers none, changing nothing, as a manager
    // does that is re-executing or too loaded to answer within the caller's bound.
    void setSilent(bool silent);

    // The calls so far, one line each: the member, its signature in brackets, then its
    // arguments; a property list shows each name with its value's signature.
    QStringList calls() const;
    void clearCalls();

    // The object path systemd gives a unit (its name with all but letters and digits
    // escaped as _xx).
    static QString unitPath(const QString& name);

private:
    friend class SystemdManagerHandler;
    mutable QMutex mutex_;
    std::map<QString, Unit> units_;
    std::map<QString, std::pair<QString, QString>> failures_;
    QStringList calls_;
    bool silent_ = false;
    QThread thread_;
    std::unique_ptr<SystemdManagerHandler> handler_;
    QString connectionName_;
    bool up_ = false;
};

} // namespace tavimo::test
