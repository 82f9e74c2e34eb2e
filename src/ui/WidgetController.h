#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickWindow;

namespace tavimo {

class AppModel;
class Defaults;

// Owner of the desktop widget, the floating card of five live gauges. Its window is
// created on show and destroyed on hide; "widgetOn" says whether it is shown and
// "widgetX"/"widgetY" keep its lower-left corner, in screen points with y going up
// from the bottom of the primary screen.
class WidgetController : public QObject {
    Q_OBJECT
public:
    static constexpr double kWidth = 430;
    static constexpr double kHeight = 158;

    // One screen in those y-up numbers: its whole frame and the part free of panels.
    struct Screen {
        QRectF frame;
        QRectF visibleFrame;
    };

    struct Deps {
        Defaults* defaults = nullptr;                  // none: the shared ones
        AppModel* model = nullptr;                     // none: the shared hub
        std::function<std::vector<Screen>()> screens;  // main screen first; none: the app's screens
    };

    WidgetController();
    explicit WidgetController(Deps deps, QObject* parent = nullptr);
    ~WidgetController() override;

    // The app's controller. Tests install their own (nullptr puts the app's back).
    static WidgetController& shared();
    static void setShared(WidgetController* replacement);

public slots:
    void show();
    void hide();

signals:
    // The widget's window was shown, raised or moved: a window that must stay above
    // it (the open menu-bar panel) raises itself again.
    void placed();

public:
    bool isShown() const { return window_ != nullptr; }
    QQuickWindow* window() const { return window_; }

    // Where a new widget goes: the saved origin while its rectangle touches a screen,
    // else 24 points inside the top-right corner of the main visible frame.
    QPointF initialOrigin() const;
    static QPointF initialOrigin(std::optional<double> savedX, std::optional<double> savedY,
                                 const std::vector<Screen>& screens);

    // The app's screens in y-up numbers, and the conversion of an origin to and from
    // a window's top-left corner in Qt's numbers (y down).
    static std::vector<Screen> appScreens();
    static QPointF topLeftFromOrigin(QPointF origin);
    static QPointF originFromTopLeft(QPointF topLeft);

private:
    Defaults& defaults() const;
    void saveOrigin();

    Deps deps_;
    std::unique_ptr<QQmlEngine> engine_;
    QQuickWindow* window_ = nullptr;
};

} // namespace tavimo
