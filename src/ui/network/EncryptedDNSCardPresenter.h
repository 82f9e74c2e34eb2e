#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class Defaults;
class SettingsProfiles;

// The encrypted-DNS card: the chosen service, whether a profile was made and handed
// to the system, and the last failure.
class EncryptedDNSCardPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList providerNames READ providerNames CONSTANT)
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString setUpHelp READ setUpHelp NOTIFY changed)
    Q_PROPERTY(bool opened READ opened NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Whether the system takes settings profiles; where it does not, the card is left out.
    Q_PROPERTY(bool available READ available CONSTANT)

public:
    // The app's defaults, the system's profiles and its temporary folder.
    explicit EncryptedDNSCardPresenter(QObject* parent = nullptr);
    EncryptedDNSCardPresenter(Defaults& defaults, SettingsProfiles& profiles, QString folder,
                              QObject* parent = nullptr);

    QStringList providerNames() const;
    int providerIndex() const { return provider_; }
    void setProviderIndex(int index);
    QString detail() const;
    QString setUpHelp() const;
    bool opened() const { return opened_; }
    QString error() const { return error_; }
    bool available() const;

    // Makes the profile of the chosen service and hands it to the system.
    Q_INVOKABLE void setUp();
    Q_INVOKABLE void openProfiles();

signals:
    void changed();

private:
    Defaults& defaults_;
    SettingsProfiles& profiles_;
    QString folder_;
    int provider_ = 0;
    bool opened_ = false;
    QString error_;
};

} // namespace tavimo
