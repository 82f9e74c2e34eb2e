/*
 * Fills a traffic reading by running nettop and lsof through the command runner and handing their
 * text to the matching parsers. The requested tables are read one after another, each from its own
 * process, so they describe slightly different moments. The command lines are fixed and shared by
 * all instances.
 */
#include "platform/macos/NettopTrafficSource.h"

#include "platform/CommandRunner.h"
#include "platform/macos/Lsof.h"
#include "platform/macos/Nettop.h"

namespace tavimo {

NettopTrafficSource::NettopTrafficSource(CommandRunner& runner) : runner_(runner) {}

// "-L 1" takes one sample and exits; the per-flow run asks for numeric addresses.
const NettopTrafficSource::CommandLine& NettopTrafficSource::appBytesCommand() {
    // A local static is built on the first call and kept until the program ends, so the returned
    // reference stays valid.
    static const CommandLine line{QStringLiteral("/usr/bin/nettop"),
                                  {"-P", "-L", "1", "-x", "-J", "bytes_in,bytes_out"}};
    return line;
}

const NettopTrafficSource::CommandLine& NettopTrafficSource::flowsCommand() {
    static const CommandLine line{QStringLiteral("/usr/bin/nettop"),
                                  {"-L", "1", "-x", "-n", "-J", "bytes_in,bytes_out"}};
    return line;
}

const NettopTrafficSource::CommandLine& NettopTrafficSource::connectionsCommand() {
    // "-n" and "-P" keep hosts and ports numeric and spare lsof the name lookups; "-F" selects
    // output meant for parsing, limited to the listed fields.
    static const CommandLine line{QStringLiteral("/usr/sbin/lsof"), {"-i", "-n", "-P", "-F", "pPnT"}};
    return line;
}

QString NettopTrafficSource::run(const CommandLine& command) {
    // The status is ignored: whatever the tool printed is read.
    return runner_.runProcess(command.program, command.arguments).output;
}

// A table that was not asked for starts no process and keeps its default value.
TrafficSource::Reading NettopTrafficSource::read(Tables tables) {
    Reading reading;
    if (tables.appBytes) reading.appBytes = nettop::appBytes(run(appBytesCommand()));
    if (tables.connections) reading.connections = lsof::connections(run(connectionsCommand()));
    if (tables.flows) reading.flows = nettop::flows(run(flowsCommand()));
    return reading;
}

} // namespace tavimo
