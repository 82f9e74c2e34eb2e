#pragma once

#include "ui/OpenFailure.h"
#include "ui/disk/FollowedModel.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class FileReveal;
class SystemCleaner;

// What the system cleanup card shows of the cleaner, and its actions.
class SystemCleanupPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Left unset, the shared cleaner.
    Q_PROPERTY(QObject* cleaner READ cleanerObject WRITE setCleaner NOTIFY changed)

    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    // The purgeable-space row: only where the system keeps such space.
    Q_PROPERTY(bool showPurgeable READ showPurgeable NOTIFY changed)
    Q_PROPERTY(QString purgeableText READ purgeableText NOTIFY changed)
    Q_PROPERTY(QString freeTitle READ freeTitle NOTIFY changed)
    Q_PROPERTY(bool freeEnabled READ freeEnabled NOTIFY changed)
    Q_PROPERTY(bool showAccess READ showAccess NOTIFY changed)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(bool showNothing READ showNothing NOTIFY changed)
    // [{id, name, icon, help, sizeText, selected, hasFiles}] in the cleaner's order.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString cleanTitle READ cleanTitle NOTIFY changed)
    Q_PROPERTY(bool cleanEnabled READ cleanEnabled NOTIFY changed)
    Q_PROPERTY(QStringList confirmLines READ confirmLines NOTIFY changed)
    // Empty when there is none.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // Why the last click that shows files in the file manager showed nothing; empty otherwise.
    Q_PROPERTY(QString openFailure READ openFailure NOTIFY openFailureChanged)
public:
    explicit SystemCleanupPresenter(QObject* parent = nullptr);

    QObject* cleanerObject() const;
    void setCleaner(QObject* cleaner);
    // Where Show in the file manager goes; the desktop's own unless a test hands in its own.
    void setFileReveal(FileReveal& reveal) { reveal_ = &reveal; }

    bool scanning() const;
    bool showPurgeable() const;
    QString purgeableText() const;
    QString freeTitle() const;
    bool freeEnabled() const;
    bool showAccess() const;
    bool hasItems() const;
    bool showNothing() const;
    QVariantList items() const;
    QString cleanTitle() const;
    bool cleanEnabled() const;
    QStringList confirmLines() const;
    QString message() const;
    QString openFailure() const { return opened_.text(); }

    // Each time the card comes on screen: a scan when nothing is listed and none runs.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE void clean();
    Q_INVOKABLE void freePurgeable();
    Q_INVOKABLE void revealFiles(const QString& id);
    Q_INVOKABLE void openAccessSettings();

signals:
    void changed();
    // Apart, so the rows are not made again under the button that was clicked.
    void openFailureChanged();

private:
    SystemCleaner* cleaner() const;

    FollowedModel<SystemCleaner, SystemCleanupPresenter> cleaner_{this};
    FileReveal* reveal_ = nullptr;
    OpenFailure opened_{this, [this] { emit openFailureChanged(); }};
};

} // namespace tavimo
