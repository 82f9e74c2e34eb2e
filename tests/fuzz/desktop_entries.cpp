// Desktop entry files of any program installed for the user, and the Exec lines in
// them that name the program an entry starts.
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/DesktopEntryFile.h"

#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const QHash<QString, QString> keys = desktopEntryKeys(contents);
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it.key().isEmpty() || it.key().contains(u'\n') || it.value().contains(u'\n')) std::abort();
    // The program is a file name: nothing of a folder in it.
    const QString program = DesktopEntries::execProgram(keys.value(QStringLiteral("Exec"), QString::fromUtf8(contents)));
    if (program.contains(u'/')) std::abort();
    return 0;
}
