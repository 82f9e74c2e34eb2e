#pragma once

#include "platform/OllamaServerControl.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <atomic>

namespace tavimo::test {

// The server's launch environment as a plain table; records every write and restart.
// Safe to call from the background pool, as the client does.
class FakeOllamaServerControl final : public OllamaServerControl {
public:
    bool isInstalled() override { return installed; }

    bool canWriteEnvironment() override { return writable; }

    // An environment that cannot be written (a server started by hand) keeps its values.
    bool setEnvironment(const QList<Variable>& variables) override {
        QMutexLocker lock(&mutex);
        writes.push_back(variables);
        if (!writable) return false;
        for (const Variable& v : variables) {
            if (v.value) environment.insert(v.name, *v.value);
            else environment.remove(v.name);
        }
        return true;
    }

    QStringList readEnvironment(const QStringList& names) override {
        QMutexLocker lock(&mutex);
        ++reads;
        QStringList values;
        for (const QString& name : names) values << environment.value(name);
        return values;
    }

    bool isAppRunning() override { return appRunning; }

    RestartOutcome restart() override {
        ++restarts;
        if (gate) gate->acquire();
        return outcome;
    }

    HandRestart handRestart() const override { return hand; }

    QMutex mutex;
    bool installed = false;
    std::atomic<bool> appRunning = false;
    RestartOutcome outcome = RestartOutcome::restarted;
    std::atomic<bool> writable = true;
    HandRestart hand = HandRestart::reopen;
    QHash<QString, QString> environment;
    QList<QList<Variable>> writes;
    int reads = 0;
    std::atomic<int> restarts = 0;
    // When set, each restart waits for one release, so a test can act while it runs.
    QSemaphore* gate = nullptr;
};

} // namespace tavimo::test
