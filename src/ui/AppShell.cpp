#include "ui/AppShell.h"

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "models/Ollama.h"
#include "network/NetworkMonitor.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "ui/NotificationCenter.h"
#include "ui/PanelKit.h"
#include "ui/PanelWindow.h"
#include "ui/QtWindowRegistry.h"
#include "ui/SymbolMap.h"
#include "ui/WallpaperTheme.h"
#include "ui/WidgetController.h"
#include "ui/WindowFocus.h"
#include "update/Portable.h"
#include "update/WebUpdater.h"

#include <QCursor>
#include <QHash>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cmath>

namespace tavimo {

namespace {

AppShell* currentShell = nullptr;

// Object names that tell the windows apart, as the window helpers look for them.
const QString panelName = QStringLiteral("MenuBarExtra");
const QString mainName = QStringLiteral("main");

template <typename View = QQuickView>
std::unique_ptr<View> makeView(QQmlEngine* engine, const char* file) {
    std::unique_ptr<View> view;
    if constexpr (std::is_same_v<View, QQuickView>) view = std::make_unique<View>(engine, nullptr);
    else view = std::make_unique<View>(engine);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/Tavimo/") + QLatin1String(file)));
    if (QQuickItem* root = view->rootObject())
        view->resize(int(root->implicitWidth()), int(root->implicitHeight()));
    return view;
}

std::unique_ptr<QQmlEngine> makeEngine(AppModel& model, NetworkMonitor* net, Ollama* ollama) {
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->rootContext()->setContextProperty(QStringLiteral("appModel"), &model);
    engine->rootContext()->setContextProperty(QStringLiteral("networkMonitor"), net ? net : &NetworkMonitor::shared());
    engine->rootContext()->setContextProperty(QStringLiteral("ollamaClient"), ollama ? ollama : &Ollama::shared());
    registerImageProviders(*engine);
    return engine;
}

} // namespace

void applyDockIconSetting() {
    AppShell* shell = AppShell::current();
    QQuickWindow* window = shell ? shell->mainWindow() : nullptr;
    if (!window) return;
    const bool inTaskbar = AppDelegate::showInDock(Defaults::shared());
    if (window->flags().testFlag(Qt::Tool) == !inTaskbar) return;
    const bool wasVisible = window->isVisible();
    window->setFlag(Qt::Tool, !inTaskbar);
    if (wasVisible) window->show();
}

AppShell::AppShell(AppModel& model, NetworkMonitor* net, Ollama* ollama, QObject* parent)
    : QObject(parent), model_(model), engine_(makeEngine(model, net, ollama)),
      panelEngine_(makeEngine(model, net, ollama)),
      windows_(std::make_unique<QtWindowRegistry>([this] { clickStatusItem(); })),
      focus_(std::make_unique<WindowFocus>(*windows_)) {}

AppShell::~AppShell() {
    if (tray_) LocalNotifications::setSystemFallback({});
    if (currentShell == this) currentShell = nullptr;
}

AppShell* AppShell::current() { return currentShell; }

void AppShell::start() {
    currentShell = this;
    label_ = menuBarLabelState(model_);
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(appIconImage(256))));

    // The menu-bar item comes first: it is what tells the user the app has started,
    // and the windows behind it take several times as long to build.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>(menuBarLabelIcon(label_, trayGround(trayColour_)));
        tray_->setToolTip(menuBarLabelTip(label_));
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r != QSystemTrayIcon::Trigger && r != QSystemTrayIcon::DoubleClick) return;
            // A StatusNotifier host tells no icon geometry: the pointer is on the icon now.
            activatedAt_ = QCursor::pos();
            togglePanel();
        });
        tray_->show();
        watchTrayWindow();
        // Where no notification service runs, a notice shows as the tray icon's message.
        LocalNotifications::setSystemFallback([tray = QPointer<QSystemTrayIcon>(tray_.get())](const QString& title,
                                                                                             const QString& body) {
            if (tray) tray->showMessage(title, body);
        });
    } else {
        strip_ = makeView(engine_.get(), "MenuBarStrip.qml");
        strip_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        strip_->setTitle(QStringLiteral("Tavimo+ menu bar"));
        if (QQuickItem* root = strip_->rootObject()) {
            connect(root, SIGNAL(clicked()), this, SLOT(togglePanel()));
            // Away mode's share widens the item: the strip grows to the left with it.
            connect(root, &QQuickItem::implicitWidthChanged, this, [this, root] {
                const int width = int(std::ceil(root->implicitWidth()));
                if (width <= 0 || width == strip_->width()) return;
                const int right = strip_->x() + strip_->width();
                strip_->setWidth(width);
                strip_->setX(right - width);
            });
        }
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->availableGeometry();
            strip_->setPosition(g.right() - strip_->width() - 120, g.top());
        }
        strip_->show();
    }
    connect(&model_, &AppModel::changed, this, &AppShell::updateLabel);
    connect(&NotificationCenter::shared(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name == QLatin1String(TavimoOpenBigWindow)) openBigWindow();
    });
    updateLabel();

    connect(&WebUpdater::shared(), &WebUpdater::whatsNewReady, this, &AppShell::showWhatsNew);

    // Each window on a turn of the event loop of its own, so the tray host's requests
    // to embed and draw the icon are answered in between. A window asked for sooner is
    // built then.
    QTimer::singleShot(0, this, [this] {
        ensurePanel();
        QTimer::singleShot(0, this, [this] {
            // Launch work: without a Dock, a window that stays out of the taskbar; the
            // main window opens, the USB-stick check, the widget, and the main window
            // closes again 0.3 s later.
            ensureMainWindow();
            applyDockIconSetting();
            main_->show();
            Portable::shared().start();
            if (Defaults::shared().boolValue(QStringLiteral("widgetOn"), false)) WidgetController::shared().show();
            QTimer::singleShot(300, this, [this] {
                if (QQuickWindow* window = findMainWindow(); window && window->isVisible()) window->close();
            });
        });
    });
}

PanelWindow& AppShell::ensurePanel() {
    if (panel_) return *panel_;
    panel_ = makeView<PanelWindow>(panelEngine_.get(), "MenuPanel.qml");
    panel_->onDismiss = [this] {
        dismissedAt_.start();
        closePanel();
    };
    panel_->setObjectName(panelName);
    panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setTitle(QStringLiteral("Tavimo+ panel"));
    connect(panel_.get(), &QWindow::visibleChanged, this, &AppShell::panelVisibilityChanged);
    if (QQuickItem* root = panel_->rootObject()) {
        connect(root, SIGNAL(openFullScreen()), this, SLOT(openBigWindow()));
        connect(root, SIGNAL(quitApp()), QCoreApplication::instance(), SLOT(quit()), Qt::QueuedConnection);
        // The panel is as high as its content: it follows a tab that grows or shrinks.
        // Placed again while shown, so a panel over its icon (a tray at the bottom)
        // grows upwards, and none grows out of its area.
        connect(root, &QQuickItem::implicitHeightChanged, this, [this, root] {
            const int height = int(std::ceil(root->implicitHeight()));
            if (height <= 0) return;
            if (panel_->isVisible()) placePanel();
            else if (height != panel_->height()) panel_->resize(panel_->width(), height);
        });
    }
    return *panel_;
}

QQuickView& AppShell::ensureMainWindow() {
    if (main_) return *main_;
    main_ = makeView(engine_.get(), "MainWindow.qml");
    main_->setObjectName(mainName);
    main_->setTitle(QStringLiteral("Tavimo+"));
    main_->resize(1100, 760);
    main_->setMinimumSize(QSize(820, 620));
    return *main_;
}

void AppShell::updateLabel() {
    const MenuBarLabelState state = menuBarLabelState(model_);
    if (state == label_ && (tray_ || strip_)) return;
    label_ = state;
    using Kind = MenuBarLabelState::Kind;
    if (tray_) {
        tray_->setIcon(menuBarLabelIcon(label_, trayGround(trayColour_)));
        tray_->setToolTip(menuBarLabelTip(label_));
    }
    if (strip_) {
        if (QQuickItem* root = strip_->rootObject()) {
            root->setProperty("heat", label_.kind == Kind::heatGuard);
            root->setProperty("boostOn", label_.kind != Kind::plain);
            root->setProperty("label", label_.text);
        }
    }
}

void AppShell::panelVisibilityChanged(bool shown) {
    if (shown) WallpaperTheme::shared().refresh();
    model_.panelVisibilityChanged(shown);
    emit panelShownChanged(shown);
}

void AppShell::watchTrayWindow() {
    // An XEmbed tray shows the icon in a small window of its own (a widget's); a
    // StatusNotifier host draws the picture itself, and there is no such window.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->inherits("QWidgetWindow")) {
            trayWindow_ = window;
            window->installEventFilter(this);
        }
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    // Taken into a tray, or into a new one after the tray restarted: the tray's colour
    // is read once it has placed the icon. A tray host that has just started may not
    // have painted its own background yet when the icon shows (a busy machine makes
    // that common), and nothing is exposed again once it has, so the colour is read
    // again a little later too.
    if (watched == trayWindow_ && (event->type() == QEvent::Expose || event->type() == QEvent::Move))
        for (const int ms : {0, 400, 1500, 4000}) QTimer::singleShot(ms, this, &AppShell::readTrayColour);
    return QObject::eventFilter(watched, event);
}

void AppShell::readTrayColour() {
    if (!tray_) return;
    const QRect icon = tray_->geometry();
    QScreen* screen = icon.isValid() && !icon.isEmpty() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (!screen) return;
    // The commonest colour of a ring two pixels wide around the icon: the tray's own.
    const QRect ring = icon.adjusted(-2, -2, 2, 2) & screen->geometry();
    const QImage shot = screen->grabWindow(0, ring.x() - screen->geometry().x(), ring.y() - screen->geometry().y(),
                                           ring.width(), ring.height())
                            .toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!icon.contains(ring.topLeft() + QPoint(x, y))) ++counts[shot.pixel(x, y) | 0xff000000u];
    if (counts.isEmpty()) return;
    const QRgb commonest = *std::max_element(counts.keyBegin(), counts.keyEnd(),
                                             [&](QRgb a, QRgb b) { return counts.value(a) < counts.value(b); });
    const IconGround before = trayGround(trayColour_);
    trayColour_ = QColor(commonest);
    if (trayGround(trayColour_) != before) tray_->setIcon(menuBarLabelIcon(label_, trayGround(trayColour_)));
}

QRect AppShell::anchorRect() const {
    if (tray_) {
        const QRect g = tray_->geometry();
        if (g.isValid() && !g.isEmpty()) return g;
        // A StatusNotifier host draws the icon itself and tells no geometry: the icon
        // is taken to be a tray slot's size around the pointer of the last activation.
        if (activatedAt_) return QRect(*activatedAt_ - QPoint(12, 12), QSize(24, 24));
    }
    if (strip_) return strip_->geometry();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        return QRect(g.right() - 40, g.top(), 24, 24);
    }
    return QRect(0, 0, 24, 24);
}

QQuickView* AppShell::panelWindow() { return &ensurePanel(); }

bool AppShell::isPanelShown() const { return panel_ && panel_->isVisible(); }

void AppShell::togglePanel() {
    if (isPanelShown()) closePanel();
    // A click on the tray icon may first take the focus from the open panel, which
    // closes it: that click closes, it does not open again.
    else if (!dismissedAt_.isValid() || dismissedAt_.elapsed() > 300) showPanel();
}

namespace {

constexpr int panelGap = 4;  // between the icon and the panel

enum class TrayEdge { top, bottom, left, right };

TrayEdge trayEdge(const QRect& icon, const QRect& screen) {
    const int top = icon.top() - screen.top();
    const int bottom = screen.bottom() - icon.bottom();
    const int left = icon.left() - screen.left();
    const int right = screen.right() - icon.right();
    // An icon within its own height of the top or the bottom is in a row there, even
    // in a corner; elsewhere the nearest edge holds its tray.
    const int toRow = std::min(top, bottom);
    if (toRow <= icon.height() || toRow <= std::min(left, right)) return top <= bottom ? TrayEdge::top : TrayEdge::bottom;
    return left <= right ? TrayEdge::left : TrayEdge::right;
}

int clampedInto(int value, int low, int high) { return std::clamp(value, low, std::max(low, high)); }

} // namespace

QRect panelArea(const QRect& icon, const QRect& screen, const QRect& workArea) {
    QRect beside = screen;
    switch (trayEdge(icon, screen)) {
    case TrayEdge::top: beside.setTop(icon.bottom() + 1 + panelGap); break;
    case TrayEdge::bottom: beside.setBottom(icon.top() - 1 - panelGap); break;
    case TrayEdge::left: beside.setLeft(icon.right() + 1 + panelGap); break;
    case TrayEdge::right: beside.setRight(icon.left() - 1 - panelGap); break;
    }
    const QRect area = workArea & beside;
    return area.isEmpty() ? workArea : area;
}

QRect panelFrame(const QRect& icon, const QSize& panel, const QRect& area) {
    const int height = std::min(panel.height(), area.height());
    int y = 0;
    if (area.top() > icon.bottom()) y = area.top();
    else if (area.bottom() < icon.top()) y = area.bottom() + 1 - height;
    else {
        y = icon.bottom() + 1 + panelGap;
        if (y + height > area.bottom() + 1) y = icon.top() - panelGap - height;
    }
    const int x = icon.center().x() - panel.width() / 2;
    return QRect(clampedInto(x, area.left(), area.right() + 1 - panel.width()),
                 clampedInto(y, area.top(), area.bottom() + 1 - height), panel.width(), height);
}

QRect AppShell::panelAreaFor(const QRect& anchor) const {
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return panelArea(anchor, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080));
    return panelArea(anchor, screen->geometry(), screen->availableGeometry());
}

void AppShell::placePanel() {
    const QQuickItem* root = panel_->rootObject();
    const int content = root ? int(std::ceil(root->implicitHeight())) : 0;
    const QSize wanted(panel_->width(), content > 0 ? content : panel_->height());
    panel_->setGeometry(panelFrame(panelAnchor_, wanted, panelArea_));
}

void AppShell::showPanel() {
    PanelWindow& panel = ensurePanel();
    panelAnchor_ = anchorRect();
    panelArea_ = panelAreaFor(panelAnchor_);
    // The tabs fit their scrolling part to the room the panel has, as they would to a
    // screen's visible frame; set before the panel shows, so it opens at its height.
    PanelKit::setVisibleFrameHeight(panelArea_.height());
    placePanel();
    panel.show();
    panel.raise();
    panel.requestActivate();
    // Both float above other windows; the one the user opened last, the panel, stays on top.
    connect(&WidgetController::shared(), &WidgetController::placed, this, &AppShell::raisePanel, Qt::UniqueConnection);
}

void AppShell::raisePanel() {
    if (isPanelShown()) panel_->raise();
}

void AppShell::closePanel() {
    if (panel_) panel_->hide();
}

void AppShell::showMainWindow() {
    ensureMainWindow();
    main_->show();
    main_->raise();
    main_->requestActivate();
}

void AppShell::clickStatusItem() { togglePanel(); }

void AppShell::closeMenuBarPanel() { focus_->closeMenuBarPanel(); }

QQuickWindow* AppShell::findMainWindow() const {
    const std::optional<WindowRegistry::Id> id = focus_->findMainWindow();
    if (!id) return nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (reinterpret_cast<WindowRegistry::Id>(window) == *id) return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

void AppShell::focusMainWindowLater(bool fullScreen, int retries) { focus_->focusMainWindowLater(fullScreen, retries); }

void AppShell::applicationShouldHandleReopen() {
    if (QQuickWindow* window = findMainWindow(); window && window->isVisible()) {
        window->raise();
        window->requestActivate();
        return;
    }
    NotificationCenter::shared().post(QString::fromLatin1(TavimoOpenBigWindow));
    QTimer::singleShot(800, this, [this] {
        QQuickWindow* window = findMainWindow();
        if (!(window && window->isVisible())) clickStatusItem();
    });
}

void AppShell::openBigWindow() {
    // Shown full screen at once: the focus step below then finds it there and only brings
    // it forward, instead of drawing it at its own size first and going full screen 0.4 s
    // later, laid out and drawn a second time.
    ensureMainWindow();
    main_->showFullScreen();
    main_->raise();
    main_->requestActivate();
    closeMenuBarPanel();
    if (main_) main_->requestActivate();
    focusMainWindowLater(true, 20);
}

void AppShell::showWhatsNew(const QString& version, const QString& notes) {
    whatsNew_ = makeView(engine_.get(), "WhatsNewAlert.qml");
    QQuickItem* root = whatsNew_->rootObject();
    if (!root) return;
    root->setProperty("message", QStringLiteral("What's new in Tavimo+ ") + version);
    root->setProperty("notes", notes);
    whatsNew_->resize(int(root->implicitWidth()), int(root->implicitHeight()));
    whatsNew_->setTitle(QStringLiteral("Tavimo+"));
    whatsNew_->setModality(Qt::ApplicationModal);
    connect(root, SIGNAL(done()), whatsNew_.get(), SLOT(close()));
    whatsNew_->show();
    whatsNew_->raise();
    whatsNew_->requestActivate();
}

} // namespace tavimo
