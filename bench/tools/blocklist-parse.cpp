// Parses a blocklist file as the rule book parses a downloaded one (UTF-8, else
// Latin-1) and writes the domains as the list's file holds them. A process of its own, so
// scripts/bench-blocklist.sh can time it beside sort -u as whole runs.
#include "network/BlocklistText.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Mapped rather than read: a download's body is already in memory when it is parsed.
    const uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    const QByteArray body = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size())
                                   : file.readAll();
    const tavimo::BlocklistDomains domains = tavimo::parseBlocklistBody(body);
    std::fwrite(domains.lines.constData(), 1, size_t(domains.lines.size()), stdout);
    std::fprintf(stderr, "%lld domains\n", static_cast<long long>(domains.count));
    return 0;
}
