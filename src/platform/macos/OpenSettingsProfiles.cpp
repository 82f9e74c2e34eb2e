/*
 * Opens a profile file or the Profiles pane by running open(1) through the command runner,
 * ignoring the result.
 */
#include "platform/macos/OpenSettingsProfiles.h"

#include "platform/CommandRunner.h"

namespace tavimo::macos {

OpenSettingsProfiles::OpenSettingsProfiles(CommandRunner& runner) : runner_(runner) {}

// "--" ends the options, so a file name starting with a dash is not read as one.
void OpenSettingsProfiles::open(const QString& file) {
    runner_.runProcess(QStringLiteral("/usr/bin/open"), {QStringLiteral("--"), file});
}

void OpenSettingsProfiles::openProfilesPane() {
    runner_.runProcess(QStringLiteral("/usr/bin/open"), {QString::fromLatin1(profilesPane)});
}

} // namespace tavimo::macos
