#include "ui/HubPresenter.h"

#include "app/AppModel.h"

namespace tavimo {

QObject* HubPresenter::model() const { return hub_; }

AppModel* HubPresenter::hub() const { return static_cast<AppModel*>(hub_.data()); }

void HubPresenter::setModel(QObject* model) {
    AppModel* hub = qobject_cast<AppModel*>(model);
    if (hub == hub_.data()) return;
    disconnect(connection_);
    hub_ = hub;
    if (hub) connection_ = connect(hub, &AppModel::changed, this, [this] { hubChanged(); });
    hubChanged();
}

} // namespace tavimo
