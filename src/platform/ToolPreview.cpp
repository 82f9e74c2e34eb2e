/*
 * Starts one tool process per previewed item; `process_` owns the latest, even after it ends,
 * until the next show() releases it to delete itself.
 */
#include "platform/ToolPreview.h"

#include "platform/Dispatch.h"
#include "platform/ToolErrors.h"

#include <QProcess>

namespace tavimo {

ToolPreview::ToolPreview(std::function<ToolLine(const QString&)> line) : line_(std::move(line)) {}

ToolPreview::~ToolPreview() = default;

void ToolPreview::show(const QString& path, std::function<void()> failed) {
    // Calling an empty std::function throws, so the handlers below get a no-op instead.
    if (!failed) failed = [] {};
    if (process_) {
        // Asked to end, and freed once it has.
        QProcess* previous = process_.release();
        // Its end is asked for here: it is no failure to report.
        previous->disconnect();
        QObject::connect(previous, &QProcess::finished, previous, &QObject::deleteLater);
        // A process that is not running emits no more `finished`, so nothing else would free it.
        if (previous->state() == QProcess::NotRunning)
            previous->deleteLater();
        else
            previous->terminate();
    }
    const ToolLine line = line_(path);
    auto process = std::make_unique<QProcess>();
    process->setProgram(line.program);
    process->setArguments(line.arguments);
    if (!prepareUserProgram(*process)) {
        dispatch::onMain(nullptr, std::move(failed));
        return;
    }
    QProcess* started = process.get();
    // A failed start emits no `finished`, so the two handlers never both report one run.
    QObject::connect(started, &QProcess::errorOccurred, started, [failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) failed();
    });
    // A tool killed by a signal ends as CrashExit and is not reported.
    QObject::connect(started, &QProcess::finished, started, [failed](int code, QProcess::ExitStatus how) {
        if (how == QProcess::NormalExit && code != 0) failed();
    });
    process->start();
    process_ = std::move(process);
}

QProcess* ToolPreview::running() const {
    return process_ && process_->state() != QProcess::NotRunning ? process_.get() : nullptr;
}

} // namespace tavimo
