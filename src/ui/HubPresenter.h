#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace tavimo {

class AppModel;

// A view's presenter over the hub: follows every change of the model it is given.
// While the window of its view is not on screen (for a presenter outside any view:
// while the app has windows and none of them is), nothing it presents can be seen:
// the changes are then held back, and the presenter catches up in one step when its
// window is shown, so a closed panel costs no view work at each tick, also while
// another window (the desktop widget) is on screen.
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
    // SHOWN came on screen: every presenter in it, or in no view, that held back a
    // change catches up.
    static void catchUpAll(const QWindow* shown);

signals:
    void changed();

protected:
    // Runs on every change of the hub and when another hub is set.
    virtual void hubChanged() { emit changed(); }
    // None when no hub is set or it is gone.
    AppModel* hub() const;
    // For a change of another source than the hub: runs `hubChanged` now, or holds it
    // back as a hub change is while no window is on screen.
    void changedElsewhere();

private:
    void follow();
    // The window of the view this presenter was declared in; none outside a view.
    const QWindow* ownWindow() const;
    bool viewShown() const;

    QPointer<QObject> hub_;
    QMetaObject::Connection connection_;
    bool behind_ = false;  // a change came while no window was on screen
};

} // namespace tavimo
