/*
 * Ties a pane to the inspector's model, so that each change of the model runs refresh. The guarded
 * pointer makes model() give null once the model is destroyed.
 */
#include "ui/network/InspectorFollower.h"

#include "ui/network/NetworkInspectorModel.h"

namespace tavimo {

QObject* InspectorFollower::inspector() const { return inspector_.data(); }
NetworkInspectorModel* InspectorFollower::model() const { return inspector_.data(); }

void InspectorFollower::setInspector(QObject* inspector) {
    // An object of another type casts to null and counts as no model.
    auto* model = qobject_cast<NetworkInspectorModel*>(inspector);
    if (model == inspector_) return;
    // Without this, a replaced model would go on refreshing the pane.
    disconnect(connection_);
    inspector_ = model;
    if (model) connection_ = connect(model, &NetworkInspectorModel::changed, this, [this] { refresh(); });
    refresh();
    emit inspectorChanged();
}

} // namespace tavimo
