// The parsers of the macOS tools' output and of the data they decode: pmset,
// nettop, lsof, system_profiler, diskutil's property lists, codesign, the GPU
// driver's client creator text and SMC values.
#include "platform/macos/CodesignDetails.h"
#include "platform/macos/DiskutilApfsContainers.h"
#include "platform/macos/IOAccelerator.h"
#include "platform/macos/Lsof.h"
#include "platform/macos/Nettop.h"
#include "platform/macos/Pmset.h"
#include "platform/macos/PropertyList.h"
#include "platform/macos/SMCRecord.h"
#include "platform/macos/SystemProfiler.h"

#include <cstdint>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 9) {
    case 0:
        (void)pmset::gpuSwitchMode(text);
        (void)pmset::hasInternalBattery(text);
        (void)pmset::onBatteryPower(text);
        break;
    case 1:
        (void)nettop::appBytes(text);
        (void)nettop::flows(text);
        break;
    case 2: (void)lsof::connections(text); break;
    case 3: (void)systemprofiler::displayModelNames(text); break;
    case 4: (void)DiskutilApfsContainers::parse(bytes); break;
    case 5: (void)codesign::parseDetails(text); break;
    case 6: (void)iokit::parseClientCreator(text); break;
    case 7: (void)parsePropertyList(bytes); break;
    case 8:
        (void)smc::KeyData::decode(bytes);
        if (bytes.size() > 4) (void)smc::decodeValue(bytes.mid(4), QString::fromLatin1(bytes.left(4)));
        break;
    }
    return 0;
}
