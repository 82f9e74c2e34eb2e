#include "platform/macos/CodesignTools.h"

#include "platform/CommandRunner.h"

namespace tavimo {

namespace {
const QString codesignTool = QStringLiteral("/usr/bin/codesign");
} // namespace

CodesignTools::CodesignTools(CommandRunner& runner) : runner_(runner) {}

QString CodesignTools::signingDetails(const QString& app) {
    // The details are read whatever the exit status; what they hold is judged by the caller.
    return runner_.runProcess(codesignTool, {QStringLiteral("-dv"), QStringLiteral("--verbose=2"), app}).output;
}

bool CodesignTools::verifyStrict(const QString& app) {
    return runner_.runProcess(codesignTool, {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), app})
               .status == 0;
}

bool CodesignTools::assess(const QString& app) {
    return runner_.runProcess(QStringLiteral("/usr/sbin/spctl"), {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("exec"), app})
               .status == 0;
}

} // namespace tavimo
