// Downloaded blocklists, in the hosts form and the plain list of domains: what the
// parser keeps is what the list's file holds, and every name it keeps may stand in
// the hosts file.
#include "network/BlocklistText.h"

#include <QSet>
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const BlocklistDomains parsed = parseBlocklistBody(body);
    const QStringList names = parsed.count == 0 ? QStringList() : QString::fromUtf8(parsed.lines).split(u'\n');
    if (qsizetype(parsed.count) != names.size()) std::abort();
    if (parsed.count == 0 && !parsed.lines.isEmpty()) std::abort();
    QSet<QString> seen;
    for (const QString& name : names) {
        if (!isHostsName(name) || name != name.toLower() || seen.contains(name)) std::abort();
        seen.insert(name);
    }
    // The text form gives the same names for a body that is UTF-8. The text is decoded
    // keeping a leading byte-order mark, as the body's parser sees it (QString::fromUtf8
    // drops one, so a body starting with two would read as starting with one).
    if (QByteArrayView(body).isValidUtf8()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        if (parseBlocklist(utf8(body)) != names) std::abort();
    }
    return 0;
}
