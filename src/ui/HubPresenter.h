#pragma once

#include <QObject>
#include <QPointer>

namespace tavimo {

class AppModel;

// A view's presenter over the hub: follows every change of the model it is given.
// While the app has windows and none of them is on screen, nothing it presents can
// be seen: the changes are then held back, and the presenter catches up in one step
// when a window is shown, so a closed panel costs no view work at each tick.
class HubPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
public:
    explicit HubPresenter(QObject* parent = nullptr);
    ~HubPresenter() override;

    QObject* model() const;
    void setModel(QObject* model);

    // Some view window of the app is on screen, or the app has none (no view to spare).
    static bool anyViewShown();
    // A window came on screen: every presenter that held back a change catches up.
    static void catchUpAll();

signals:
    void changed();

protected:
    // Runs on every change of the hub and when another hub is set.
    virtual void hubChanged() { emit changed(); }
    // None when no hub is set or it is gone.
    AppModel* hub() const;
    // For a change of another source than the hub: emits `changed` now, or holds it
    // back as a hub change is while no window is on screen.
    void changedElsewhere();

private:
    void follow();

    QPointer<QObject> hub_;
    QMetaObject::Connection connection_;
    bool behind_ = false;  // a change came while no window was on screen
};

} // namespace tavimo
