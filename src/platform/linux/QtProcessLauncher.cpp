/*
 * Runs a tool as a QProcess and passes its output and its end to the caller's handlers through
 * signals tied to the context object. The process deletes itself once it has finished, and the
 * handle given to the caller only watches it. When the context is destroyed first, the tool is
 * killed.
 */
#include "platform/linux/QtProcessLauncher.h"

#include "platform/ToolErrors.h"

#include <QPointer>
#include <QProcess>

namespace tavimo {

namespace {

class Launched final : public ProcessLauncher::Process {
public:
    explicit Launched(QProcess* process) : process_(process) {}
    void terminate() override {
        if (process_ && process_->state() != QProcess::NotRunning) process_->terminate();
    }

private:
    // Becomes null when the process deletes itself, so terminate() on an old handle does nothing.
    QPointer<QProcess> process_;
};

} // namespace

std::shared_ptr<ProcessLauncher::Process> QtProcessLauncher::launch(const ToolLine& line, QObject* context,
                                                                    Handlers handlers) {
    auto* process = new QProcess;
    process->setProgram(line.program);
    process->setArguments(line.arguments);
    if (!prepareTool(*process)) {
        delete process;
        return nullptr;
    }
    const auto drain = [process, output = handlers.output] {
        const QByteArray data = process->readAllStandardOutput();
        if (!data.isEmpty()) output(data);
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, context, drain);
    // Output still buffered at the end is handed over before ended() runs.
    QObject::connect(process, &QProcess::finished, context, [drain, ended = handlers.ended] {
        drain();
        ended();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The caller's handlers must not run while it is being destroyed, so they are
    // cut before the tool is killed.
    QObject::connect(context, &QObject::destroyed, process, [process, context] {
        QObject::disconnect(process, nullptr, context, nullptr);
        process->kill();
        process->waitForFinished();
    });
    process->start(QIODevice::ReadOnly);
    // Blocks until the tool runs or fails to start. A failed start emits no finished(), so
    // deleteLater would not come and the process is deleted here.
    if (!process->waitForStarted()) {
        delete process;
        return nullptr;
    }
    return std::make_shared<Launched>(process);
}

ProcessLauncher& ProcessLauncher::system() {
    static QtProcessLauncher launcher;
    return launcher;
}

} // namespace tavimo
