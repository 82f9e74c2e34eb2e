#include "platform/linux/LinuxGPURegistry.h"

#include "platform/Dispatch.h"
#include "platform/linux/DrmDevices.h"
#include "platform/linux/LinuxFiles.h"

#include <QSet>
#include <algorithm>
#include <utility>

#include <dirent.h>
#include <unistd.h>

namespace tavimo {

LinuxGPURegistry::LinuxGPURegistry(QString sysRoot, QString procRoot, const Clock& clock, QStringList pciIdsFiles,
                                   WalkRunner walkRunner)
    : sys_(std::move(sysRoot)), proc_(std::move(procRoot)), clock_(clock),
      pciIdsFiles_(pciIdsFiles.isEmpty() ? drm::defaultPciIdsFiles() : std::move(pciIdsFiles)),
      walkRunner_(walkRunner ? std::move(walkRunner) : WalkRunner([](std::function<void()> work) {
          dispatch::background(std::move(work));
      })) {}

std::optional<std::vector<GPUCard>> LinuxGPURegistry::cards() const {
    const auto cards = drm::listCards(sys_, pciIdsFiles_);
    if (!cards) return std::nullopt;
    std::vector<GPUCard> out;
    for (const drm::Card& card : *cards) {
        GPUCard gpu;
        gpu.id = std::uint64_t(card.index);
        gpu.name = card.name;
        // Memory of its own is known only with its size; a use above the size is not believed.
        if (card.vramTotal && (!card.vramUsed || *card.vramUsed <= *card.vramTotal)) {
            gpu.usedBytes = card.vramUsed;
            gpu.totalBytes = card.vramTotal;
        }
        gpu.busyPercent = card.busyPercent;
        out.push_back(std::move(gpu));
    }
    return out;
}

QHash<std::int32_t, LinuxGPURegistry::Holder> LinuxGPURegistry::findHolders(const QString& procRoot) {
    QHash<std::int32_t, Holder> holders;
    const QByteArray proc = procRoot.toLocal8Bit();
    DIR* dir = ::opendir(proc.constData());
    if (!dir) return holders;
    char target[64];
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0) continue;
        const QByteArray base = proc + '/' + e->d_name;
        const QByteArray fdFolder = base + "/fd/";
        DIR* fds = ::opendir(fdFolder.constData());
        if (!fds) continue;
        Holder holder;
        while (dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            const ssize_t n = ::readlink((fdFolder + f->d_name).constData(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            if (std::strncmp(target, "/dev/dri/", 9) == 0)
                holder.fdinfoPaths << QString::fromLocal8Bit(base + "/fdinfo/" + f->d_name);
        }
        ::closedir(fds);
        if (holder.fdinfoPaths.isEmpty()) continue;
        holder.comm = linuxfs::readTrimmed(QString::fromLocal8Bit(base + "/comm")).value_or(QByteArray());
        holders.insert(std::int32_t(pid), std::move(holder));
    }
    ::closedir(dir);
    return holders;
}

std::optional<std::vector<GPUClient>> LinuxGPURegistry::clients() {
    // Names are not needed here, so no id database lookups.
    const std::optional<std::vector<drm::Card>> cards = drm::listCards(sys_, {});
    if (!cards) return std::nullopt;
    std::vector<GPUClient> out;
    if (cards->empty()) return out;  // nothing to hold: skip the descriptor walk
    QHash<QString, std::uint64_t> cardBySlot;
    for (const drm::Card& card : *cards) cardBySlot.insert(card.pciSlot, std::uint64_t(card.index));

    const std::uint64_t now = clock_.uptimeNanos();
    if (!lastWalk_ || now - *lastWalk_ >= kHolderRescanNanos) {
        bool start = false;
        {
            QMutexLocker lock(&walk_->mutex);
            start = !std::exchange(walk_->running, true);
        }
        if (start) {
            lastWalk_ = now;
            walkRunner_([walk = walk_, proc = proc_] {
                QHash<std::int32_t, Holder> found = findHolders(proc);
                QMutexLocker lock(&walk->mutex);
                walk->holders = std::move(found);
                walk->running = false;
            });
        }
    }
    QHash<std::int32_t, Holder> holders;
    {
        QMutexLocker lock(&walk_->mutex);
        holders = walk_->holders;
    }

    QSet<QPair<QString, std::uint64_t>> seen;  // one client may sit behind several descriptors
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        const std::int32_t pid = it.key();
        for (const QString& path : it->fdinfoPaths) {
            const auto text = linuxfs::readSmallFile(path);
            if (!text) continue;
            const std::optional<drm::ClientUsage> usage = drm::parseFdinfo(*text);
            if (!usage || seen.contains({usage->pciSlot, usage->clientID})) continue;
            seen.insert({usage->pciSlot, usage->clientID});

            out.push_back({cardBySlot.value(usage->pciSlot, 0), pid, QString::fromUtf8(it->comm), usage->engineNanos});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const GPUClient& a, const GPUClient& b) { return a.cardID < b.cardID; });
    return out;
}

GPURegistry& GPURegistry::system() {
    static LinuxGPURegistry registry;
    return registry;
}

} // namespace tavimo
