#pragma once

#include "platform/CommandRunner.h"

#include <QMutex>
#include <deque>
#include <functional>
#include <vector>

namespace tavimo::test {

// Records every command and answers from a script; installs itself as the
// program's runner for its lifetime.
class FakeCommandRunner final : public CommandRunner {
public:
    struct Call {
        QString path;
        QStringList arguments;
    };

    FakeCommandRunner() { CommandRunner::setCurrent(this); }
    ~FakeCommandRunner() override { CommandRunner::setCurrent(nullptr); }

    ProcessResult runProcess(const QString& path, const QStringList& arguments) override {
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

    std::optional<QString> runAdmin(const QStringList& commands) override {
        QMutexLocker lock(&mutex);
        adminCalls.push_back(commands);
        if (adminHandler) return adminHandler(commands);
        if (adminResults.empty()) return std::nullopt;
        const bool failed = adminResults.front().has_value();
        const QString text = failed ? *adminResults.front() : QString();
        adminResults.pop_front();
        if (!failed) return std::nullopt;
        return text;
    }

    QMutex mutex;
    std::vector<Call> calls;
    std::vector<QStringList> adminCalls;
    std::deque<ProcessResult> processResults;
    std::deque<std::optional<QString>> adminResults;
    ProcessResult defaultResult{0, {}};
    std::function<ProcessResult(const QString&, const QStringList&)> handler;
    std::function<std::optional<QString>(const QStringList&)> adminHandler;
};

} // namespace tavimo::test
