#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QJSEngine;
class QQmlEngine;
class QQuickView;
class QQuickWindow;

namespace tavimo {

class Clock;
class NetworkMonitor;
class RuleBook;
class RulesViewPresenter;

// Owner of the rules window. The window is made on the first show and kept for the
// whole run: closing it only hides it, so its filter, search, selections and half-typed
// sheet fields are there at the next show. Views call `RulesWindow.show()`.
class RulesWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 600;
    static constexpr int kMinimumWidth = 820;
    static constexpr int kMinimumHeight = 460;

    // What the window shows; none: the shared ones and the system clock.
    struct Deps {
        RuleBook* book = nullptr;
        NetworkMonitor* net = nullptr;
        const Clock* clock = nullptr;
    };

    RulesWindow();
    explicit RulesWindow(Deps deps, QObject* parent = nullptr);
    ~RulesWindow() override;

    // The app's owner. Tests install their own (nullptr puts the app's back).
    static RulesWindow& shared();
    static void setShared(RulesWindow* replacement);
    // The QML singleton: the shared owner, which QML never deletes.
    static RulesWindow* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Makes the window on the first call; every call brings it to the front with the
    // focus.
    Q_INVOKABLE void show();

    // None before the first show.
    QQuickWindow* window() const;
    RulesViewPresenter* presenter() const;

private:
    Deps deps_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace tavimo
