#pragma once

#include "ui/network/InspectorFollower.h"

#include "ui/network/ConnectionMapView.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class NetworkInspectorModel;

// The inspector's map pane: what its world map is given (this machine, the inspected
// app's servers by place, the traced routes, the fit key) and its caption, made again
// from the inspector's state whenever that changes.
class InspectorMapPresenter : public InspectorFollower {
    Q_OBJECT
    QML_ELEMENT
    // A ConnectionMapView.
    Q_PROPERTY(QVariant mapView READ mapView NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
public:
    explicit InspectorMapPresenter(QObject* parent = nullptr);

    QVariant mapView() const { return QVariant::fromValue(view_); }
    const ConnectionMapView& view() const { return view_; }
    const QString& caption() const { return caption_; }

signals:
    void changed();

private:
    void refresh() override;

    ConnectionMapView view_;
    QString caption_;
};

} // namespace tavimo
