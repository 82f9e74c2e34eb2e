/*
 * Lists the machine's graphics cards from sysfs and reads per-client engine time from fdinfo text.
 * listCards() walks the cardN entries, leaves out those without a device folder or with a
 * framebuffer driver, and fills the optional fields independently, so a missing file costs only
 * its own value. A card's name comes from its product_name file, else from the pci.ids files
 * through pciName(), which keeps its answers for the life of the process. parseFdinfo() stands
 * apart and works on text the caller passes in.
 */
#include "platform/linux/DrmDevices.h"

#include "platform/linux/LinuxFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace tavimo::drm {

namespace {

// "KEY=value" from a uevent file.
QByteArray ueventValue(const QByteArray& text, const QByteArray& key) {
    // The '=' is part of the match, so DRIVER does not pick up a longer key such as DRIVER_X.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key + '=')) return line.mid(key.size() + 1).trimmed();
    return {};
}

std::optional<std::uint32_t> hexID(const QString& path) {
    const auto text = linuxfs::readTrimmed(path);
    if (!text) return std::nullopt;
    bool ok = false;
    // Base 16 also accepts a leading 0x, so "0x1002" gives 4098.
    const std::uint32_t v = text->toUInt(&ok, 16);
    return ok ? std::optional<std::uint32_t>(v) : std::nullopt;
}

bool isPlainFramebuffer(const QByteArray& driver) {
    return driver == "simpledrm" || driver == "simple-framebuffer" || driver == "efifb" || driver == "vkms";
}

std::optional<QString> lookUpPciName(const QString& pciIdsFile, std::uint32_t vendor, std::uint32_t device) {
    QFile file(pciIdsFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The database writes ids as four lower-case hex digits, so 0x3 is searched as "0003".
    const QByteArray vendorKey = QByteArray::number(vendor, 16).rightJustified(4, '0');
    const QByteArray deviceKey = '\t' + QByteArray::number(device, 16).rightJustified(4, '0');
    QByteArray vendorName;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (vendorName.isEmpty()) {
            if (line.startsWith(vendorKey + "  ")) vendorName = line.mid(6).trimmed();
            continue;
        }
        // The next unindented line starts another vendor, whose device ids must not match here.
        if (!line.startsWith('\t') && !line.startsWith('#') && !line.trimmed().isEmpty()) break;
        // Subsystem lines begin with two tabs, so a key of one tab and the digits does not match
        // them.
        if (line.startsWith(deviceKey + "  "))
            return QString::fromUtf8(vendorName + ' ' + line.mid(deviceKey.size() + 2).trimmed());
    }
    return std::nullopt;
}

} // namespace

QStringList defaultPciIdsFiles() {
    return {QStringLiteral("/usr/share/misc/pci.ids"), QStringLiteral("/usr/share/hwdata/pci.ids")};
}

std::optional<QString> pciName(const QString& pciIdsFile, std::uint32_t vendor, std::uint32_t device) {
    // The database is large and the GPU list is read on every tick: look each id up once.
    static QMutex mutex;
    static QHash<QString, std::optional<QString>> known;
    const QString key = pciIdsFile + QLatin1Char('|') + QString::number(vendor) + QLatin1Char(':') + QString::number(device);
    {
        // The lock is released while the file is read; two threads may then look up the same id,
        // and the second insert stores over the first.
        QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    }
    const std::optional<QString> name = lookUpPciName(pciIdsFile, vendor, device);
    QMutexLocker lock(&mutex);
    // An unsuccessful lookup is stored too, so an unknown id does not cause the file to be read
    // again.
    known.insert(key, name);
    return name;
}

std::optional<std::vector<Card>> listCards(const QString& sysRoot, const QStringList& pciIdsFiles) {
    const QString drm = sysRoot + QStringLiteral("/class/drm/");
    const std::optional<QStringList> names = linuxfs::listFolder(drm);
    if (!names) return std::nullopt;
    std::vector<Card> cards;
    for (const QString& name : linuxfs::numberedEntries(*names, QStringLiteral("card"))) {
        const QString device = drm + name + QStringLiteral("/device/");
        if (!QFileInfo::exists(device)) continue;
        const QByteArray uevent = linuxfs::readSmallFile(device + QStringLiteral("uevent")).value_or(QByteArray());
        if (isPlainFramebuffer(ueventValue(uevent, "DRIVER"))) continue;

        Card card;
        // "card" is four characters long, so "card1" gives 1.
        card.index = name.mid(4).toInt();
        card.pciSlot = QString::fromLatin1(ueventValue(uevent, "PCI_SLOT_NAME"));
        if (auto product = linuxfs::readTrimmed(device + QStringLiteral("product_name")); product && !product->isEmpty())
            card.name = QString::fromUtf8(*product);
        if (!card.name && !pciIdsFiles.isEmpty()) {
            const auto vendor = hexID(device + QStringLiteral("vendor"));
            const auto id = hexID(device + QStringLiteral("device"));
            // Needs both ids, and stops at the first database that yields a name.
            for (int i = 0; !card.name && vendor && id && i < pciIdsFiles.size(); ++i)
                card.name = pciName(pciIdsFiles[i], *vendor, *id);
        }
        card.vramUsed = linuxfs::readNumber(device + QStringLiteral("mem_info_vram_used"));
        card.vramTotal = linuxfs::readNumber(device + QStringLiteral("mem_info_vram_total"));
        if (auto busy = linuxfs::readNumber(device + QStringLiteral("gpu_busy_percent"))) card.busyPercent = double(*busy);
        cards.push_back(std::move(card));
    }
    return cards;
}

std::optional<ClientUsage> parseFdinfo(const QByteArray& text) {
    ClientUsage usage;
    bool hasClient = false;
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray key = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "drm-pdev") {
            usage.pciSlot = QString::fromLatin1(value);
        } else if (key == "drm-client-id") {
            bool ok = false;
            usage.clientID = value.toULongLong(&ok);
            hasClient = ok;
        } else if (key.startsWith("drm-engine-") && value.endsWith(" ns")) {
            bool ok = false;
            // "1200 ns" loses its last three characters and adds 1200; the times of all engines in
            // the text are summed.
            const std::uint64_t ns = value.chopped(3).trimmed().toULongLong(&ok);
            if (ok) usage.engineNanos += ns;
        }
    }
    // A text without a readable client id gives none, even if it has engine times.
    if (!hasClient) return std::nullopt;
    return usage;
}

} // namespace tavimo::drm
