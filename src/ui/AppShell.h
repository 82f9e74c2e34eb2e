#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QQmlEngine;
class QQuickView;
class QSystemTrayIcon;

namespace tavimo {

// The app's windows and its menu-bar item: the tray icon (or, where no tray host
// runs, a strip at the top of the screen) whose click toggles the panel under it,
// and the main window.
class AppShell : public QObject {
    Q_OBJECT
public:
    explicit AppShell(QObject* parent = nullptr);
    ~AppShell() override;

    void start();

    bool isPanelShown() const;
    void togglePanel();
    void showPanel();
    void closePanel();

    void showMainWindow();
    QQuickView* mainWindow() const { return main_.get(); }
    QQuickView* panelWindow() const { return panel_.get(); }
    QQmlEngine* engine() const { return engine_.get(); }
    bool usesTrayIcon() const { return tray_ != nullptr; }

signals:
    void panelShownChanged(bool shown);

private:
    QRect anchorRect() const;

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> panel_;
    std::unique_ptr<QQuickView> main_;
    std::unique_ptr<QQuickView> strip_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

// The menu-bar icon, plain or with the boost mark.
QIcon menuBarIcon(bool boostOn);

} // namespace tavimo
