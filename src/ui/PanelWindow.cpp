#include "ui/PanelWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tavimo {

PanelWindow::PanelWindow(QQmlEngine* engine) : QQuickView(engine, nullptr) {
    connect(this, &QWindow::activeChanged, this, [this] {
        if (isVisible() && !isActive()) dismiss();
    });
    // While a popup inside the panel is open (About), Qt Quick takes the window's presses
    // before the window sees them, and one outside the window reaches no item: the
    // application's filter sees them first.
    QCoreApplication::instance()->installEventFilter(this);
}

void PanelWindow::dismiss() {
    if (isVisible() && onDismiss) onDismiss();
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
    QQuickView::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAccepted()) {
        event->accept();
        dismiss();
    }
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // While the pointer is held, a press anywhere on the screen lands here, the tray
    // icon's too.
    if (watched == this && event->type() == QEvent::MouseButtonPress &&
        !QRectF(QPointF(0, 0), QSizeF(size())).contains(static_cast<QMouseEvent*>(event)->position())) {
        event->accept();
        dismiss();
        return true;
    }
    return QQuickView::eventFilter(watched, event);
}

void PanelWindow::exposeEvent(QExposeEvent* event) {
    QQuickView::exposeEvent(event);
    // A click on another app's window or on the desktop moves no focus without a
    // window manager (nor on some desktops): holding the pointer sees it all the same.
    if (isExposed() && !grabbed_) grabbed_ = setMouseGrabEnabled(true);
}

void PanelWindow::hideEvent(QHideEvent* event) {
    if (grabbed_) setMouseGrabEnabled(false);
    grabbed_ = false;
    QQuickView::hideEvent(event);
}

} // namespace tavimo
