#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class Defaults;
class WebUpdater;

// The About view's update row: the automatic-update switch, the check and download
// buttons and the updater's status line.
class UpdateRowPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The updater shown; none (the default) is the app's own.
    Q_PROPERTY(QObject* updater READ updaterObject WRITE setUpdater NOTIFY changed)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY changed)
    Q_PROPERTY(bool downloadShown READ downloadShown NOTIFY changed)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    explicit UpdateRowPresenter(QObject* parent = nullptr);
    UpdateRowPresenter(WebUpdater* updater, Defaults* defaults, QObject* parent = nullptr);

    QObject* updaterObject() const;
    void setUpdater(QObject* updater);
    // "autoUpdate"; missing means on.
    bool autoUpdate() const;
    void setAutoUpdate(bool on);
    bool downloadShown() const;
    bool statusShown() const;
    QString status() const;

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void download();

signals:
    void changed();

private:
    WebUpdater& updater() const;

    QPointer<WebUpdater> updater_;
    Defaults* defaults_;
    QMetaObject::Connection watch_;
};

} // namespace tavimo
