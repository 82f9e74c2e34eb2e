/*
 * Packs a folder into a zip and unpacks one by running ditto through the shared runner; success is
 * read from the exit status alone.
 */
#include "platform/macos/DittoZipArchiver.h"

#include "platform/CommandRunner.h"

namespace tavimo {

namespace {
const QString ditto = QStringLiteral("/usr/bin/ditto");
} // namespace

DittoZipArchiver::DittoZipArchiver(CommandRunner& runner) : runner_(runner) {}

bool DittoZipArchiver::pack(const QString& folder, const QString& zip) {
    // --keepParent stores the folder itself at the archive's top, so unpacking recreates it inside
    // the target.
    return runner_.runProcess(ditto, {QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--sequesterRsrc"),
                                      QStringLiteral("--keepParent"), folder, zip})
               .status == 0;
}

bool DittoZipArchiver::unpack(const QString& zip, const QString& into) {
    return runner_.runProcess(ditto, {QStringLiteral("-x"), QStringLiteral("-k"), zip, into}).status == 0;
}

} // namespace tavimo
