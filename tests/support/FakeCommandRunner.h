/*
 * Stands in for running commands: each call is stored first and then answered without starting a
 * process. An answer comes from the handler if one is set, otherwise from the front of the result
 * queue, and once that is empty from a fixed default.
 */
#pragma once

#include "platform/CommandRunner.h"

#include <QMutex>
#include <deque>
#include <functional>
#include <vector>

namespace tavimo::test {

// Records every command and answers from a script.
class FakeCommandRunner final : public CommandRunner {
public:
    struct Call {
        QString path;
        QStringList arguments;
    };

    ProcessResult runProcess(const QString& path, const QStringList& arguments) override {
        // Held until return, so the handler runs under the lock too. The mutex is not recursive: a
        // handler that calls back into this runner would deadlock.
        QMutexLocker lock(&mutex);
        calls.push_back({path, arguments});
        if (handler) return handler(path, arguments);
        if (!processResults.empty()) {
            ProcessResult r = processResults.front();
            processResults.pop_front();
            return r;
        }
        return defaultResult;
    }

    AdminOutcome runAdmin(const QStringList& commands) override {
        QMutexLocker lock(&mutex);
        adminCalls.push_back(commands);
        if (adminHandler) return adminHandler(commands);
        // With nothing scripted, an admin request counts as having run.
        if (adminResults.empty()) return AdminOutcome::ran();
        const AdminOutcome outcome = adminResults.front();
        adminResults.pop_front();
        return outcome;
    }

    bool asksForPassword() const override { return asksPassword; }

    QMutex mutex;
    bool asksPassword = true;
    std::vector<Call> calls;
    std::vector<QStringList> adminCalls;
    std::deque<ProcessResult> processResults;
    std::deque<AdminOutcome> adminResults;
    ProcessResult defaultResult{0, {}};
    std::function<ProcessResult(const QString&, const QStringList&)> handler;
    std::function<AdminOutcome(const QStringList&)> adminHandler;
};

} // namespace tavimo::test
