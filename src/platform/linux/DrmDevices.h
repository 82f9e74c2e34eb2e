#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo::drm {

// One DRM card (/sys/class/drm/cardN) and what its driver reports.
struct Card {
    int index = 0;
    QString pciSlot;                          // "0000:03:00.0"; empty when not on PCI
    std::optional<QString> name;              // none when no name can be found
    std::optional<std::uint64_t> vramUsed;    // mem_info_vram_used (amdgpu)
    std::optional<std::uint64_t> vramTotal;   // mem_info_vram_total (amdgpu)
    std::optional<double> busyPercent;        // gpu_busy_percent (amdgpu)
};

// The cards in index order; none when /sys/class/drm cannot be listed. Plain
// framebuffers (no GPU behind them) are left out.
std::optional<std::vector<Card>> listCards(const QString& sysRoot, const QStringList& pciIdsFiles);

// The vendor and device name of a PCI id from a pci.ids database text stream
// ("Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800]").
std::optional<QString> pciName(const QString& pciIdsFile, std::uint32_t vendor, std::uint32_t device);

// Where Debian keeps the PCI id database (package pci.ids).
QStringList defaultPciIdsFiles();

// Per-client usage from one /proc/PID/fdinfo/FD text of a DRM file.
struct ClientUsage {
    QString pciSlot;           // drm-pdev
    std::uint64_t clientID = 0;
    std::uint64_t engineNanos = 0;  // summed "drm-engine-*: N ns"
};
std::optional<ClientUsage> parseFdinfo(const QByteArray& text);

} // namespace tavimo::drm
