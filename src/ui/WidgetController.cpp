/*
 * Creates, places and removes one desktop card window, and keeps in the defaults whether it is on
 * and where it stands. show() builds the window from QML, places it and then follows its moves;
 * hide() stores the last position and lets the window go. Positions are stored as the card's
 * bottom-left corner with y growing upwards, while Qt uses the top-left with y growing downwards,
 * so they are converted on the way in and out. A null window_ means no card is up.
 */
#include "ui/WidgetController.h"

#include "app/AppModel.h"
#include "platform/DesktopWindow.h"
#include "platform/Defaults.h"
#include "ui/PanelKit.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>

namespace tavimo {

namespace {

const QString keyOn = QStringLiteral("widgetOn");
const QString keyX = QStringLiteral("widgetX");
const QString keyY = QStringLiteral("widgetY");

// The bottom of the primary screen in Qt's numbers: where y-up numbers start.
double primaryBottom() {
    // QRect's bottom() is the last row inside the rectangle: a screen 1080 high at 0 gives 1079,
    // hence the 1.
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().bottom() + 1 : 0;
}

QRectF yUp(const QRect& rect, double bottom) {
    return QRectF(rect.x(), bottom - (rect.y() + rect.height()), rect.width(), rect.height());
}

} // namespace

WidgetController::WidgetController() : WidgetController(Deps{}) {}

WidgetController::WidgetController(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

WidgetController::~WidgetController() {
    // Runs before the members are destroyed, so the window goes before the QML engine it was made
    // with.
    delete window_;
}

namespace {
WidgetController* controllerOverride = nullptr;
} // namespace

void WidgetController::setShared(WidgetController* replacement) { controllerOverride = replacement; }

WidgetController& WidgetController::shared() {
    if (controllerOverride) return *controllerOverride;
    static WidgetController* instance = new WidgetController;
    return *instance;
}

Defaults& WidgetController::defaults() const { return deps_.defaults ? *deps_.defaults : Defaults::shared(); }

std::vector<WidgetController::Screen> WidgetController::appScreens() {
    std::vector<Screen> screens;
    const double bottom = primaryBottom();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because initialOrigin() falls back to the front entry.
    if (primary) screens.push_back({yUp(primary->geometry(), bottom), yUp(primary->availableGeometry(), bottom)});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) continue;
        screens.push_back({yUp(screen->geometry(), bottom), yUp(screen->availableGeometry(), bottom)});
    }
    return screens;
}

QPointF WidgetController::topLeftFromOrigin(QPointF origin) {
    return {origin.x(), primaryBottom() - origin.y() - kHeight};
}

QPointF WidgetController::originFromTopLeft(QPointF topLeft) {
    return {topLeft.x(), primaryBottom() - topLeft.y() - kHeight};
}

QPointF WidgetController::initialOrigin(std::optional<double> savedX, std::optional<double> savedY,
                                        const std::vector<Screen>& screens) {
    if (savedX) {
        const QPointF origin(*savedX, savedY.value_or(0));
        const QRectF rect(origin, QSizeF(kWidth, kHeight));
        // Any overlap with a screen's full frame keeps the saved place, even with most of the card
        // outside it. A place that meets no screen, as after a monitor is unplugged, gives way to
        // the default below.
        for (const Screen& screen : screens) {
            if (screen.frame.intersects(rect)) return origin;
        }
    }
    const QRectF frame = screens.empty() ? QRectF(0, 0, 1440, 900) : screens.front().visibleFrame;
    // With y growing upwards this is the top right corner, 24 in from both edges. Without a screen
    // the card's right edge lands at 1416 and its top at 876.
    return {frame.x() + frame.width() - kWidth - 24, frame.y() + frame.height() - kHeight - 24};
}

QPointF WidgetController::initialOrigin() const {
    std::optional<double> x;
    std::optional<double> y;
    if (defaults().contains(keyX)) {
        x = defaults().number(keyX).value_or(0);
        y = defaults().number(keyY);
    }
    return initialOrigin(x, y, deps_.screens ? deps_.screens() : appScreens());
}

void WidgetController::show() {
    if (window_) {
        window_->raise();
        emit placed();
        return;
    }
    defaults().setBool(keyOn, true);
    if (!engine_) {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/"));
        registerImageProviders(*engine_);
    }
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Tavimo/DesktopWidget.qml")));
    AppModel* model = deps_.model ? deps_.model : &AppModel::shared();
    QObject* created = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}});
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (!window) {
        qWarning("The desktop widget could not be made: %s", qPrintable(component.errorString()));
        delete created;
        return;
    }
    window_ = window;
    // If the window is deleted elsewhere, the next show() must build a new one instead of raising
    // a dead pointer.
    connect(window, &QObject::destroyed, this, [this] { window_ = nullptr; });
    // The card's button turns the widget off.
    QObject::connect(window, SIGNAL(closeRequested()), this, SLOT(hide()), Qt::QueuedConnection);
    window->setPosition(topLeftFromOrigin(initialOrigin()).toPoint());
    // The native window is made before show(), so the hints and the mask are in place when it
    // first appears.
    window->create();
    // The workspace hints and the compositor are X11 matters; other platforms place the window their own way.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        desktop_window::keepOnEveryWorkspace(window->winId());
        // Without a compositor the corners outside the card would show black.
        if (!desktop_window::compositorRunning()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 14, 14);
            window->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    }
    window->show();
    // Connected only after the placement above, so that setPosition() does not count as a move to
    // save. saveOrigin comes before placed, so a direct listener to placed finds the new position
    // already stored.
    connect(window, &QWindow::xChanged, this, &WidgetController::saveOrigin);
    connect(window, &QWindow::yChanged, this, &WidgetController::saveOrigin);
    connect(window, &QWindow::xChanged, this, &WidgetController::placed);
    connect(window, &QWindow::yChanged, this, &WidgetController::placed);
    emit placed();
}

void WidgetController::saveOrigin() {
    if (!window_) return;
    const QPointF origin = originFromTopLeft(window_->position());
    defaults().setNumber(keyX, origin.x());
    defaults().setNumber(keyY, origin.y());
}

void WidgetController::hide() {
    defaults().setBool(keyOn, false);
    if (!window_) return;
    // Reads window_, so it has to come before the pointer is cleared.
    saveOrigin();
    QQuickWindow* window = window_;
    window_ = nullptr;
    // Deletion is deferred: without this, the old window's destroyed signal could clear window_
    // after a new card had been shown.
    disconnect(window, nullptr, this, nullptr);
    window->hide();
    window->deleteLater();
}

} // namespace tavimo
