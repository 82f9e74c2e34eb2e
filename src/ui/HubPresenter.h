#pragma once

#include <QObject>
#include <QPointer>

namespace tavimo {

class AppModel;

// A view's presenter over the hub: follows every change of the model it is given.
class HubPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
public:
    using QObject::QObject;

    QObject* model() const;
    void setModel(QObject* model);

signals:
    void changed();

protected:
    // Runs on every change of the hub and when another hub is set.
    virtual void hubChanged() { emit changed(); }
    // None when no hub is set or it is gone.
    AppModel* hub() const;

private:
    QPointer<QObject> hub_;
    QMetaObject::Connection connection_;
};

} // namespace tavimo
