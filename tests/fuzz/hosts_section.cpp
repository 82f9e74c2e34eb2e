// The hosts file as the user may have edited it (any bytes), and the names for the
// app's section: "old file \0 name \0 name …". No line outside the runs of the app's
// form changes by a byte or moves, the new section holds only names that form one field,
// and applying the same again changes nothing.
#include "HostsCheck.h"
#include "FuzzSupport.h"
#include "network/NetworkMonitor.h"

#include <cstdint>

using namespace tavimo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [old, names] = fuzz::hostsInput(data, size, {QStringLiteral("ads.example")});
    // Half the names as the rules' domains, half as a list's.
    const QStringList domains = names.mid(0, names.size() / 2);
    const QStringList listDomains = names.mid(names.size() / 2);
    const QByteArray text = NetworkMonitor::hostsText(old, domains, listDomains);
    const fuzz::HostsParts parts = fuzz::splitHostsText(text, fuzz::anyHostsName(names));
    fuzz::checkKeptInOrder(fuzz::linesOutsideRuns(old), parts.user);
    // Applying the same again gives the same text.
    if (NetworkMonitor::hostsText(text, domains, listDomains) != text) std::abort();
    const QStringList& written = parts.names;
    // Every name written was given, in order.
    qsizetype at = 0;
    for (const QString& name : written) {
        while (at < names.size() && names[at] != name) ++at;
        if (at++ == names.size()) std::abort();
    }
    return 0;
}
