#include "ui/StageTabsPresenter.h"

#include "app/AppModel.h"
#include "network/NetworkMonitor.h"
#include "ui/BundleImages.h"
#include "ui/StageTabsText.h"

#include <array>

namespace tavimo {

namespace {

struct TabFace {
    const char* title;
    const char* label;
    const char* emoji;
    const char* colour;
    const char* image;
};

const std::array<TabFace, 4> faces = {{
    {"Boost", "AUTOPILOT", "⚡", "stageBoost", "tab-boost"},
    {"VRAM", "GRAPHICS", "🎮", "stageVRAM", "tab-vram"},
    {"Disk", "STORAGE", "💾", "stageDisk", "tab-disk"},
    {"Network", "INTERNET", "🌐", "stageNetwork", "tab-network"},
}};

} // namespace

void StageTabsPresenter::setNet(QObject* net) {
    if (net == net_.data()) return;
    disconnect(netConnection_);
    net_ = net;
    if (auto* monitor = qobject_cast<NetworkMonitor*>(net))
        netConnection_ = connect(monitor, &NetworkMonitor::changed, this, [this] { changedElsewhere(); });
    emit changed();
}

bool StageTabsPresenter::artVariant() const {
    // One missing picture turns all four tabs into cards.
    for (const TabFace& face : faces)
        if (!imageFromBundle(QString::fromLatin1(face.image))) return false;
    return true;
}

QVariantList StageTabsPresenter::tabs() const {
    stage_tabs::StatusLine lines[4] = {
        {QString(), QStringLiteral("secondary")}, {QString(), QStringLiteral("good")},
        {QString(), QStringLiteral("secondary")}, {QString(), QStringLiteral("good")}};
    if (const AppModel* model = hub()) {
        std::optional<QString> target;
        if (const std::optional<ProcessSample> sample = model->targetProcess()) target = model->displayName(*sample);
        lines[0] = stage_tabs::boostStatus(model->heatGuardActive(), model->isBusy(), target, model->autoBoostEnabled());
        lines[1].text = stage_tabs::vramStatus(model->gpus(), model->system().memoryUsedBytes, model->hardware().ramGB);
        lines[2] = stage_tabs::diskStatus(model->system().diskFreeBytes, model->system().diskTotalBytes);
    }
    const auto* monitor = qobject_cast<const NetworkMonitor*>(net_.data());
    lines[3].text = stage_tabs::networkStatus(monitor ? monitor->totalDownPerSec() : 0, monitor ? monitor->totalUpPerSec() : 0);

    QVariantList list;
    for (int i = 0; i < 4; ++i) {
        const TabFace& face = faces[std::size_t(i)];
        list << QVariantMap{{QStringLiteral("tab"), i},
                            {QStringLiteral("title"), QString::fromUtf8(face.title)},
                            {QStringLiteral("label"), QString::fromUtf8(face.label)},
                            {QStringLiteral("emoji"), QString::fromUtf8(face.emoji)},
                            {QStringLiteral("colour"), QString::fromLatin1(face.colour)},
                            {QStringLiteral("status"), lines[i].text},
                            {QStringLiteral("statusColour"), lines[i].colour},
                            {QStringLiteral("image"), QStringLiteral("image://bundle/") + QString::fromLatin1(face.image)}};
    }
    return list;
}

} // namespace tavimo
