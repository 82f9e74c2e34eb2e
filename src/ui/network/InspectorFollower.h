#pragma once

#include <QObject>
#include <QPointer>

namespace tavimo {

class NetworkInspectorModel;

// A presenter of one of the inspector's panes: it is handed the inspector's model from
// QML and makes its texts again whenever the model changes.
class InspectorFollower : public QObject {
    Q_OBJECT
    // A NetworkInspectorModel.
    Q_PROPERTY(QObject* inspector READ inspector WRITE setInspector NOTIFY inspectorChanged)
public:
    explicit InspectorFollower(QObject* parent = nullptr) : QObject(parent) {}

    QObject* inspector() const;
    void setInspector(QObject* inspector);

signals:
    void inspectorChanged();

protected:
    NetworkInspectorModel* model() const;
    // Makes the pane's texts from the current model (none: its empty texts).
    virtual void refresh() = 0;

private:
    QPointer<NetworkInspectorModel> inspector_;
    QMetaObject::Connection connection_;
};

} // namespace tavimo
