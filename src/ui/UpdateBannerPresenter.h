#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class Updater;

// The peer-update banner near the top of the panel and the main window: the offered
// update with its Install button, else the updater's status sentence, else nothing.
class UpdateBannerPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The updater shown; none (the default) is the app's own.
    Q_PROPERTY(QObject* updater READ updaterObject WRITE setUpdater NOTIFY changed)
    Q_PROPERTY(bool offerShown READ offerShown NOTIFY changed)
    Q_PROPERTY(QString offerText READ offerText NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    explicit UpdateBannerPresenter(QObject* parent = nullptr);
    explicit UpdateBannerPresenter(Updater* updater, QObject* parent = nullptr);

    QObject* updaterObject() const;
    void setUpdater(QObject* updater);

    // An offer shows only on a machine that does not publish.
    bool offerShown() const;
    // "Update 2.0 available".
    QString offerText() const;
    // "Installing…" while an install runs, else "Install".
    QString buttonTitle() const;
    bool buttonEnabled() const;
    // The status sentence, when no offer hides it.
    bool statusShown() const;
    QString status() const;

    Q_INVOKABLE void install();

signals:
    void changed();

private:
    Updater& updater() const;

    QPointer<Updater> updater_;
    QMetaObject::Connection watch_;
};

} // namespace tavimo
