// The readers of /proc text: a process's stat line, its command line against its
// short name, meminfo and a DRM descriptor's fdinfo.
#include "platform/linux/DrmDevices.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessSource.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    switch (data[0] % 4) {
    case 0:
        if (const auto st = LinuxProcessSource::parseStat(text)) {
            // The short name lies inside the text it was read from.
            if (st->comm.data() < text.data() || st->comm.data() + st->comm.size() > text.data() + text.size()) std::abort();
            (void)LinuxProcessSource::toInfo(*st);
        }
        break;
    case 1: {
        // The short name first, up to the first line feed, then the command line.
        const qsizetype cut = bytes.indexOf('\n');
        const QByteArray comm = cut < 0 ? bytes : bytes.left(cut);
        const QByteArray cmdline = cut < 0 ? QByteArray() : bytes.mid(cut + 1);
        if (const auto path = LinuxProcessSource::programInCommandLine(cmdline, comm))
            if (!cmdline.startsWith(*path) || path->contains('\0')) std::abort();
        break;
    }
    case 2:
        (void)linuxfs::parseMeminfo(bytes);
        break;
    case 3:
        (void)drm::parseFdinfo(bytes);
        break;
    }
    return 0;
}
