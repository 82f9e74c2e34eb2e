#pragma once

#include "platform/ProcessLauncher.h"

namespace tavimo {

// Tools run as QProcess children of the caller's context object.
class QtProcessLauncher final : public ProcessLauncher {
public:
    std::shared_ptr<Process> launch(const ToolLine& line, QObject* context, Handlers handlers) override;
};

} // namespace tavimo
