#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWindow;

namespace tavimo {

class Clock;
class NetworkInspectorModel;
class NetworkMonitor;
class TraceRoute;
class TrafficHistory;

// Owner of the Network Inspector window: made on the first show and kept for the
// whole run, so closing it only hides it and its view state (search, filters,
// selections, open rows) is there again at the next show.
class NetworkInspectorWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 1120;
    static constexpr int kHeight = 660;
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 520;

    // What the inspector shows and where its window is made; none: the shared ones,
    // and the app shell's view engine (else one of its own).
    struct Deps {
        NetworkMonitor* monitor = nullptr;
        TraceRoute* trace = nullptr;
        TrafficHistory* history = nullptr;
        const Clock* clock = nullptr;
        QQmlEngine* engine = nullptr;
    };

    NetworkInspectorWindow();
    explicit NetworkInspectorWindow(Deps deps, QObject* parent = nullptr);
    ~NetworkInspectorWindow() override;

    // The app's owner. Tests install their own (nullptr puts the app's back).
    static NetworkInspectorWindow& shared();
    static void setShared(NetworkInspectorWindow* replacement);

    // Inspects the app when one is given (else keeps the app inspected before), keeps
    // the monitor sampling every 2 s while open, and brings the window forward.
    void show(const std::optional<QString>& appID = std::nullopt);
    // The user closed the window: the monitor goes back to the Network tab's cadence
    // and every route trace stops.
    void windowWillClose();

    QQuickWindow* window() const;
    // None before the first show.
    NetworkInspectorModel* model() const { return model_.get(); }

protected:
    // A close of the window only hides it (see the .cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NetworkMonitor& monitor() const;
    bool makeWindow();
    void visibilityChanged(bool visible);

    Deps deps_;
    std::unique_ptr<QQmlEngine> ownEngine_;
    std::unique_ptr<NetworkInspectorModel> model_;
    QPointer<QQuickWindow> window_;
    bool open_ = false;
};

} // namespace tavimo
