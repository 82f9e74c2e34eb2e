#include "ui/PanelWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tavimo {

PanelWindow::PanelWindow(QQmlEngine* engine) : QQuickView(engine, nullptr) {
    connect(this, &QWindow::activeChanged, this, [this] {
        if (isVisible() && !isActive()) dismiss();
    });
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

void PanelWindow::mousePressEvent(QMouseEvent* event) {
    // While the pointer is held, a press anywhere on the screen lands here.
    if (!QRectF(QPointF(0, 0), QSizeF(size())).contains(event->position())) {
        event->accept();
        dismiss();
        return;
    }
    QQuickView::mousePressEvent(event);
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
