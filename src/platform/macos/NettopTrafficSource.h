#pragma once

#include "platform/TrafficSource.h"

#include <QStringList>

namespace tavimo {

class CommandRunner;

// Traffic as macOS's own tools report it: `nettop` per process and per flow, `lsof`
// for the connections. Each table asked for is one run of its tool; a tool that
// cannot run gives an empty table.
class NettopTrafficSource final : public TrafficSource {
public:
    explicit NettopTrafficSource(CommandRunner& runner);

    Reading read(Tables tables) override;
    // lsof lists the system's own processes only to the administrator.
    QString hiddenProcesses() const override { return QStringLiteral("macOS services"); }

    struct CommandLine {
        QString program;
        QStringList arguments;
    };
    static const CommandLine& appBytesCommand();
    static const CommandLine& flowsCommand();
    static const CommandLine& connectionsCommand();

private:
    QString run(const CommandLine& command);

    CommandRunner& runner_;
};

} // namespace tavimo
