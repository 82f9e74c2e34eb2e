/*
 * Builds the four stage tabs as rows of a keyed model, joining fixed titles and pictures with
 * status lines worked out from the hub and the network monitor. A hub change or a newly set
 * monitor has rowsNow compute all the rows, which update the model before changed is emitted. tabs
 * reads those same rows back as maps, so it agrees with the model.
 */
#include "ui/StageTabsPresenter.h"

#include "app/AppModel.h"
#include "network/NetworkMonitor.h"
#include "ui/BundleImages.h"
#include "ui/KeyedListModel.h"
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

// The position is the tab's number: rowsNow pairs each face with the status line of the same
// index, so reordering one means reordering the other.
const std::array<TabFace, 4> faces = {{
    {"Boost", "AUTOPILOT", "⚡", "stageBoost", "tab-boost"},
    {"VRAM", "GRAPHICS", "🎮", "stageVRAM", "tab-vram"},
    {"Disk", "STORAGE", "💾", "stageDisk", "tab-disk"},
    {"Network", "INTERNET", "🌐", "stageNetwork", "tab-network"},
}};

// tabs pairs these names with a row's values by index, so a role added or moved here needs the
// same change in rowsNow.
const QList<QByteArray> roles = {"tab", "title", "label", "emoji", "colour", "status", "statusColour", "image"};

} // namespace

StageTabsPresenter::StageTabsPresenter(QObject* parent)
    : HubPresenter(parent), rows_(std::make_unique<KeyedListModel>(roles)) {
    // Fills the model at once, so the four rows exist before the first hub change.
    hubChanged();
}

StageTabsPresenter::~StageTabsPresenter() = default;

QObject* StageTabsPresenter::rowsObject() const { return rows_.get(); }

void StageTabsPresenter::hubChanged() {
    rows_->update(rowsNow());
    emit changed();
}

void StageTabsPresenter::setNet(QObject* net) {
    if (net == net_.data()) return;
    // The former monitor has to be cut off, or its changes would go on refreshing tabs that no
    // longer show it.
    disconnect(netConnection_);
    net_ = net;
    // An object of another type is still kept and returned, but it is not followed and its traffic
    // counts as zero.
    if (auto* monitor = qobject_cast<NetworkMonitor*>(net))
        netConnection_ = connect(monitor, &NetworkMonitor::changed, this, [this] { changedElsewhere(); });
    hubChanged();
}

bool StageTabsPresenter::artVariant() const {
    // One missing picture turns all four tabs into cards.
    for (const TabFace& face : faces)
        if (!imageFromBundle(QString::fromLatin1(face.image))) return false;
    return true;
}

std::vector<KeyedListModel::Row> StageTabsPresenter::rowsNow() const {
    // These stand while there is no hub, except the network text, which is filled in either way.
    // The VRAM and network tabs keep the colour given here, as only their text is replaced below.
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

    std::vector<KeyedListModel::Row> rows;
    for (int i = 0; i < 4; ++i) {
        const TabFace& face = faces[std::size_t(i)];
        // In the order of `roles`.
        rows.push_back({QString::number(i),
                        {i, QString::fromUtf8(face.title), QString::fromUtf8(face.label), QString::fromUtf8(face.emoji),
                         QString::fromLatin1(face.colour), lines[i].text, lines[i].colour,
                         QStringLiteral("image://bundle/") + QString::fromLatin1(face.image)}});
    }
    return rows;
}

QVariantList StageTabsPresenter::tabs() const {
    QVariantList list;
    for (const KeyedListModel::Row& row : rows_->rows()) {
        QVariantMap tab;
        for (int r = 0; r < roles.size(); ++r) tab.insert(QString::fromLatin1(roles[r]), row.values[r]);
        list << tab;
    }
    return list;
}

} // namespace tavimo
