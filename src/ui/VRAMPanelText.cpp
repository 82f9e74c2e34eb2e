/*
 * Turns GPU readings and settings facts into display text, bar figures, picker segments and
 * answers on which sections show. The functions work from their arguments alone and keep nothing
 * between calls but one fixed segment table. Each picker pairs a list of segments with a function
 * that returns a position in that list, so the two must change together; the memory pair shares
 * limits() for this.
 */
#include "ui/VRAMPanelText.h"

#include "platform/CFormat.h"
#include "platform/DesktopTerms.h"

#include <algorithm>
#include <cmath>

namespace tavimo::vram_tab {

namespace {
constexpr std::uint64_t kMiB = 1'048'576;
constexpr std::uint64_t kGiB = 1'073'741'824;
} // namespace

// The unit is chosen before rounding, so one byte under 1 GiB reads "1024 MB" while exactly 1 GiB
// reads "1.0 GB".
QString vramSizeText(std::uint64_t bytes) {
    if (bytes < kGiB) return cFormat("%.0f MB", double(bytes) / double(kMiB));
    return cFormat("%.1f GB", double(bytes) / double(kGiB));
}

MemoryRow memoryRow(std::optional<std::uint64_t> usedBytes, std::optional<std::uint64_t> totalBytes) {
    MemoryRow row;
    if (!totalBytes) {
        row.text = usedBytes ? QStringLiteral("Shares the Mac's memory · ") + vramSizeText(*usedBytes)
                             : QStringLiteral("Shares the Mac's memory");
        return row;
    }
    // A reported total of 0 ends here too, which keeps the division below from dividing by zero.
    if (!usedBytes || *totalBytes == 0) {
        row.text = vramSizeText(*totalBytes) + QStringLiteral(" VRAM · usage not reported");
        return row;
    }
    const std::uint64_t used = *usedBytes, total = *totalBytes;
    row.bar = true;
    row.fraction = std::min(1.0, double(used) / double(total));
    row.red = row.fraction > 0.85;
    row.usedText = vramSizeText(used) + QStringLiteral(" of ") + vramSizeText(total) + QStringLiteral(" VRAM used");
    // Both figures are unsigned: without the test, more used than total would wrap round to a huge
    // free size.
    row.freeText = vramSizeText(used > total ? 0 : total - used) + QStringLiteral(" free");
    return row;
}

QString busyText(double utilization) { return QString::number(std::lround(utilization)) + QStringLiteral("% busy"); }

QString percentText(double percent) { return QString::number(std::lround(percent)) + QStringLiteral("%"); }

QString gpuSymbol(const GPUInfo& gpu) {
    return gpu.totalBytes ? QStringLiteral("rectangle.3.group") : QStringLiteral("memorychip");
}

QString quitTip(const QString& appName) { return QStringLiteral("Quit ") + appName + QStringLiteral(" to free its VRAM."); }

const std::vector<Segment>& graphicsSegments() {
    // The order is the picker's, not that of the values: position 0 sends 2 and position 2 sends
    // 0.
    static const std::vector<Segment> segments{
        {QStringLiteral("Automatic"), 2}, {QStringLiteral("Discrete"), 1}, {QStringLiteral("Built-in"), 0}};
    return segments;
}

QString gpuStandIn(bool sampled, std::size_t cardCount) {
    if (cardCount > 0) return {};
    return sampled ? QStringLiteral("No graphics card found.") : QStringLiteral("Reading graphics memory…");
}

int graphicsIndex(std::optional<int> mode) {
    if (!mode) return -1;
    const std::vector<Segment>& segments = graphicsSegments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].value == *mode) return int(i);
    return -1;
}

QString graphicsTip(std::optional<int> mode) {
    QString text;
    if (mode == 0) text = QStringLiteral("Always the built-in chip. Saves battery.");
    else if (mode == 1) text = QStringLiteral("Always the discrete chip and its VRAM. Uses more battery.");
    else text = QStringLiteral("macOS picks the chip.");
    return text + QStringLiteral(" Asks for your password.");
}

namespace {
struct Limits {
    std::int64_t q = 0;  // three quarters of the memory, in MB
    std::int64_t h = 0;  // all of it but 8 GB, at least three quarters
};
// Works in whole MB. 64 GB is 65536, so q is 49152 and h is 57344. With 16 GB, all but 8 GB would
// be 8192, less than q at 12288, so h becomes q. Signed numbers let r - 8192 fall below zero on
// small machines.
Limits limits(std::uint64_t physicalMemoryBytes) {
    const auto r = std::int64_t(physicalMemoryBytes / kMiB);
    const std::int64_t q = r * 3 / 4;
    return {q, std::max(r - 8192, q)};
}
// Rounds down: 13824 MB, three quarters of 18 GB, is titled "13 GB" while its segment still sends
// 13824.
QString gbTitle(std::int64_t mb) { return QString::number(mb / 1024) + QStringLiteral(" GB"); }
} // namespace

std::vector<Segment> memorySegments(std::uint64_t physicalMemoryBytes) {
    const Limits l = limits(physicalMemoryBytes);
    std::vector<Segment> segments{{QStringLiteral("macOS default"), 0}, {gbTitle(l.q), l.q}};
    if (l.h != l.q) segments.push_back({gbTitle(l.h), l.h});
    return segments;
}

int memoryIndex(std::optional<std::int32_t> limitMB, std::uint64_t physicalMemoryBytes) {
    const std::int64_t limit = limitMB.value_or(0);
    if (limit <= 0) return 0;
    const Limits l = limits(physicalMemoryBytes);
    // Positions in memorySegments(). With 64 GB, a limit of 50000 gives 1 and 57344 or more gives
    // 2. When h equals q there is no third segment, so 2 must not be returned.
    return limit < l.h || l.h == l.q ? 1 : 2;
}

bool graphicsShown(const SettingsFacts& facts) { return facts.switchMode.has_value() && facts.hasGPUSwitch; }

bool memoryShown(const SettingsFacts& facts) { return facts.appleSilicon; }

bool settingsShown(const SettingsFacts& facts) { return facts.geek && (graphicsShown(facts) || memoryShown(facts)); }

QStringList tips(const std::vector<GPUInfo>& gpus, bool appleSilicon, const DesktopTerms& terms) {
    QStringList list;
    std::optional<std::uint64_t> largest;
    // The largest single GPU counts, not the sum: 8 GB and 24 GB cards give "24 GB" and "about
    // 19.2 GB".
    for (const GPUInfo& gpu : gpus)
        if (gpu.totalBytes) largest = std::max(largest.value_or(0), *gpu.totalBytes);
    if (largest) {
        const double g = double(*largest) / double(kGiB);
        list << cFormat("%.0f GB of VRAM fits models under about %.1f GB.", g, g * 0.8);
    }
    if (appleSilicon) list << QStringLiteral("On Apple Silicon, freeing RAM frees room for the GPU.");
    list << QStringLiteral("Extra and 4K/5K displays use VRAM.")
         << QStringLiteral("Browsers, video calls and screen recorders hold VRAM – quit them before big jobs.");
    if (terms.metal)
        list << QStringLiteral("DaVinci Resolve: use Metal, and lower the proxy resolution if GPU memory is full.");
    if (terms.reduceTransparency) list << QStringLiteral("Reduce transparency (Accessibility › Display) saves GPU.");
    return list;
}

} // namespace tavimo::vram_tab
