#pragma once

#include <QQuickView>
#include <functional>

namespace tavimo {

// The menu-bar panel's window. It asks to be closed as a menu-bar panel is: on
// Escape (unless something inside it, such as an open menu, takes the key), on a
// click outside it, and when another window takes the focus.
class PanelWindow final : public QQuickView {
public:
    explicit PanelWindow(QQmlEngine* engine);

    // Called with the window still shown; the owner hides it.
    std::function<void()> onDismiss;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void dismiss();
    bool grabbed_ = false;
};

} // namespace tavimo
