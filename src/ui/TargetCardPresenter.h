/*
 * Exposes the hub's current boost target to QML as read-only properties, plus three invokable
 * picks. Properties that follow the hub share the one changed signal, so a single emit makes the
 * view read them all again. Fixed texts are CONSTANT and static, as they need no hub. Picks go to
 * the hub and are not stored here.
 */
#pragma once

#include "ui/HubPresenter.h"

#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// What the Boost tab's target-app card shows of the hub, and the picks it makes.
class TargetCardPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant iconPid READ iconPid NOTIFY changed)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail READ emptyDetail CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString busyTip READ busyTip NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString workloadLine READ workloadLine NOTIFY changed)
    Q_PROPERTY(QString workloadTip READ workloadTip NOTIFY changed)
    Q_PROPERTY(QString cpuText READ cpuText NOTIFY changed)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY changed)
    Q_PROPERTY(QString useTip READ useTip NOTIFY changed)
    Q_PROPERTY(bool menusEnabled READ menusEnabled NOTIFY changed)
    Q_PROPERTY(QString pickAutomaticallyTitle READ pickAutomaticallyTitle NOTIFY changed)
    // [{pid, name, selected}] in the order of the hub's target choices.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    Q_PROPERTY(QStringList workloadTitles READ workloadTitles CONSTANT)
    Q_PROPERTY(int workloadIndex READ workloadIndex NOTIFY changed)
public:
    explicit TargetCardPresenter(QObject* parent = nullptr);

    // The target's pid as an int-like value, or an invalid QVariant without a target.
    QVariant iconPid() const;
    // Guards the target's texts: the workload, CPU and memory getters return empty strings while
    // this is false.
    bool hasTarget() const;
    static QString emptyTitle();
    static QString emptyDetail();
    bool busy() const;
    QString busyTip() const;
    QString name() const;
    QString workloadLine() const;
    QString workloadTip() const;
    QString cpuText() const;
    QString memoryText() const;
    QString useTip() const;
    bool menusEnabled() const;
    QString pickAutomaticallyTitle() const;
    // Built anew on each read, so a view should not expect the same list object back.
    QVariantList choices() const;
    static QStringList workloadTitles();
    // A position in workloadTitles, the same numbering chooseWorkload takes.
    int workloadIndex() const;

    // Drops a manual pick and lets the hub pick again at once.
    Q_INVOKABLE void pickAutomatically();
    // Makes a manual pick; `pid` should be one from `choices`.
    Q_INVOKABLE void choose(int pid);
    // Takes a position in workloadTitles; one out of range changes nothing.
    Q_INVOKABLE void chooseWorkload(int index);
};

} // namespace tavimo
