#pragma once

#include "platform/CommandTable.h"
#include "platform/FilePreview.h"

#include <functional>
#include <memory>

class QProcess;

namespace tavimo {

// A preview shown by a tool started for each item; the tool of the previous item
// is ended first, and none is ever waited for. A tool that cannot start, or ends by
// itself with a status other than 0, showed nothing.
class ToolPreview final : public FilePreview {
public:
    explicit ToolPreview(std::function<ToolLine(const QString& path)> line);
    ~ToolPreview() override;

    void show(const QString& path, std::function<void()> failed) override;
    // The tool of the last preview, while it runs.
    QProcess* running() const;

private:
    std::function<ToolLine(const QString&)> line_;
    std::unique_ptr<QProcess> process_;
};

} // namespace tavimo
