#pragma once

#include "platform/CommandTable.h"

#include <QByteArray>
#include <functional>
#include <memory>

class QObject;

namespace tavimo {

// Starts a tool whose output is read while it runs.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // A started tool; dropping the handle leaves it running.
    class Process {
    public:
        virtual ~Process() = default;
        // Asks the tool to end; its end is still reported.
        virtual void terminate() = 0;
    };

    struct Handlers {
        // Standard output as it arrives, never empty.
        std::function<void(const QByteArray&)> output;
        // Once, after the last output, however the tool ended.
        std::function<void()> ended;
    };

    // Starts `line` (no shell) with its error output logged. The handlers run on
    // `context`'s thread, and a tool still running when `context` goes is killed.
    // None when the tool cannot be started; no handler runs then.
    virtual std::shared_ptr<Process> launch(const ToolLine& line, QObject* context, Handlers handlers) = 0;

    static ProcessLauncher& system();
};

} // namespace tavimo
