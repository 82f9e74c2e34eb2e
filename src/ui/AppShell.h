#pragma once

#include "ui/MenuBarLabel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <memory>
#include <optional>

class QQmlEngine;
class QSize;
class QQuickView;
class QQuickWindow;
class QSystemTrayIcon;
class QWindow;

namespace tavimo {

class AppModel;
class NetworkMonitor;
class Ollama;
class PanelWindow;
class QtWindowRegistry;
class WindowFocus;

// The app's windows and its menu-bar item: the tray icon (or, where no tray host
// runs, a strip at the top of the screen) whose click toggles the panel under it,
// and the main window. Also the app delegate's launch and reopen work.
class AppShell : public QObject {
    Q_OBJECT
public:
    // The views show `net` and `ollama`; none means the shared ones.
    explicit AppShell(AppModel& model, NetworkMonitor* net = nullptr, Ollama* ollama = nullptr, QObject* parent = nullptr);
    ~AppShell() override;

    // The shell of this run, once started; none before.
    static AppShell* current();

    // Shows the menu-bar item; then, once the event loop runs, builds the panel and the
    // main window (each on its own turn) and runs the launch work: the taskbar setting,
    // the USB-stick check, the widget, and the main window closed again 0.3 s later.
    void start();

    bool isPanelShown() const;
public slots:
    void togglePanel();

public:
    void showPanel();
    void closePanel();

    void showMainWindow();
    // None before the launch work has built it.
    QQuickView* mainWindow() const { return main_.get(); }
    // Built now when the launch work has not yet.
    QQuickView* panelWindow();
    QQmlEngine* engine() const { return engine_.get(); }
    bool usesTrayIcon() const { return tray_ != nullptr; }
    const MenuBarLabelState& label() const { return label_; }

    // Clicks the app's own menu-bar item: opens the panel when closed, closes it when open.
    void clickStatusItem();
    // Closes the panel when it is shown.
    void closeMenuBarPanel();
    // The main window; none when it does not exist.
    QQuickWindow* findMainWindow() const;
    // Brings the main window forward once it is visible (trying `retries` more times,
    // 0.15 s apart), into full screen when asked.
    void focusMainWindowLater(bool fullScreen, int retries);

    // The user started the app again while it runs.
    void applicationShouldHandleReopen();
    // The label's answer to "TavimoOpenBigWindow", and the panel's full-screen button:
    // the main window opens in full screen and the panel closes.
    Q_SLOT void openBigWindow();
    // The alert with the release notes of the version now running, brought to the front.
    void showWhatsNew(const QString& version, const QString& notes);

signals:
    void panelShownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelWindow& ensurePanel();
    QQuickView& ensureMainWindow();
    QRect anchorRect() const;
    // The XEmbed tray's colour, read beside the icon once the tray has taken it, so the
    // icon's strokes contrast with the tray itself rather than with the app's palette.
    void watchTrayWindow();
    void readTrayColour();
    // The area the panel may take beside the icon at `anchor`, on the icon's screen.
    QRect panelAreaFor(const QRect& anchor) const;
    // Puts the built panel beside `panelAnchor_` inside `panelArea_`, as high as its
    // content or the area, whichever is less.
    void placePanel();
    // Raises the shown panel over the other window that floats above the rest.
    void raisePanel();
    void updateLabel();
    void panelVisibilityChanged(bool shown);

    AppModel& model_;
    std::unique_ptr<QQmlEngine> engine_;
    // The panel's views have an engine of their own: their colour scheme follows the
    // desktop picture while the other windows keep the system's.
    std::unique_ptr<QQmlEngine> panelEngine_;
    std::unique_ptr<PanelWindow> panel_;
    QElapsedTimer dismissedAt_;  // the panel last closed by Escape, a click outside or focus loss
    std::unique_ptr<QQuickView> main_;
    std::unique_ptr<QQuickView> strip_;
    std::unique_ptr<QQuickView> whatsNew_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::optional<QPoint> activatedAt_;  // the pointer at the tray icon's last activation
    QRect panelAnchor_;                  // the icon the shown panel opened beside
    QRect panelArea_;                    // where the shown panel may lie
    QPointer<QWindow> trayWindow_;       // the XEmbed icon's window; none with StatusNotifier
    std::optional<QColor> trayColour_;   // none where the tray's colour is not known
    std::unique_ptr<QtWindowRegistry> windows_;
    std::unique_ptr<WindowFocus> focus_;
    MenuBarLabelState label_;
};

// The area the panel may take: the screen's work area less the tray that holds the
// icon at `icon`, with a small gap to the icon. Where no window manager gives a work
// area, `workArea` is the whole `screen`, and the icon tells which edge the tray runs
// along: a row at the top or the bottom, or a column at one side.
QRect panelArea(const QRect& icon, const QRect& screen, const QRect& workArea);
// The panel's frame beside the icon at `icon` inside `area`: under a tray at the top,
// over one at the bottom, centred on the icon as far as the area allows; no higher
// than the area. Beside a side tray it opens under the icon, or over it where there
// is no room below.
QRect panelFrame(const QRect& icon, const QSize& panel, const QRect& area);

// Reads "showInDock" and gives the app its taskbar presence (the Dock icon's
// stand-in) while it is true or missing, and takes it away while it is false.
void applyDockIconSetting();

} // namespace tavimo
