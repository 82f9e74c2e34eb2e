#include "platform/ToolPreview.h"

#include "platform/ToolErrors.h"

#include <QProcess>

namespace tavimo {

ToolPreview::ToolPreview(std::function<ToolLine(const QString&)> line) : line_(std::move(line)) {}

ToolPreview::~ToolPreview() = default;

void ToolPreview::show(const QString& path) {
    if (process_) {
        // Asked to end, and freed once it has.
        QProcess* previous = process_.release();
        QObject::connect(previous, &QProcess::finished, previous, &QObject::deleteLater);
        if (previous->state() == QProcess::NotRunning)
            previous->deleteLater();
        else
            previous->terminate();
    }
    const ToolLine line = line_(path);
    auto process = std::make_unique<QProcess>();
    process->setProgram(line.program);
    process->setArguments(line.arguments);
    if (!prepareUserProgram(*process)) return;
    process->start();
    process_ = std::move(process);
}

QProcess* ToolPreview::running() const {
    return process_ && process_->state() != QProcess::NotRunning ? process_.get() : nullptr;
}

} // namespace tavimo
