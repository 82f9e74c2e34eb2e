#pragma once

#include "ui/network/InspectorFollower.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class NetworkInspectorModel;

// One route-tracing control of the inspector's detail pane: with an `address`, the
// Server section's "Trace route" and the box of that one route; with `allRoutes`, the
// Connections section's "Trace all" and the box of every route. Made again from the
// inspector whenever it changes, and every second while a shown box's trace runs, so
// its elapsed time moves on between routers.
class RouteTracePresenter : public InspectorFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY targetChanged)
    Q_PROPERTY(bool allRoutes READ allRoutes WRITE setAllRoutes NOTIFY targetChanged)
    // The control is offered (always for one address; for all routes see `offered()`).
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(bool showsBox READ showsBox NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    // The box of one address has no router yet.
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    // Maps of n, place, address, ms: the routers of the one traced address.
    Q_PROPERTY(QVariantList hops READ hops NOTIFY linesChanged)
    // Maps of ip, badge, title, path, latest: one per traced address in start order.
    Q_PROPERTY(QVariantList routes READ routes NOTIFY linesChanged)

public:
    explicit RouteTracePresenter(QObject* parent = nullptr);

    const QString& address() const { return address_; }
    void setAddress(const QString& address);
    bool allRoutes() const { return allRoutes_; }
    void setAllRoutes(bool all);

    // For all routes: the app has 2 or more public servers, or 2 or more traces exist.
    bool offered() const { return offered_; }
    const QString& buttonLabel() const { return buttonLabel_; }
    QString help() const;
    bool showsBox() const { return showsBox_; }
    const QString& headline() const { return headline_; }
    bool waiting() const { return waiting_; }
    QString waitingText() const;
    QString note() const;
    const QVariantList& hops() const { return hops_; }
    const QVariantList& routes() const { return routes_; }
    // The headline is redrawn every second while this is true.
    bool ticking() const { return timer_.isActive(); }

    Q_INVOKABLE void press();
    // Reads everything again from the inspector; the timer calls it every second.
    void refresh() override;

signals:
    // What the control traces: its address, or all routes.
    void targetChanged();
    void changed();
    // The router or route lines changed (not on every headline's second, so the rows
    // are not made again each time).
    void linesChanged();

private:
    void refreshSingle();
    void refreshAll();
    QStringList publicIPs() const;

    QString address_;
    bool allRoutes_ = false;
    QTimer timer_;

    bool offered_ = false;
    QString buttonLabel_;
    bool showsBox_ = false;
    QString headline_;
    bool waiting_ = false;
    QVariantList hops_;
    QVariantList routes_;
};

} // namespace tavimo
