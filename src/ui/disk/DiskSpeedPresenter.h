#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class DiskSpeedTester;

// What the Disk speed card shows of the tester: one row per target (or per drive
// while no target is known), the footer, and the two actions.
class DiskSpeedPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Left unset, the shared tester.
    Q_PROPERTY(QObject* tester READ testerObject WRITE setTester NOTIFY changed)
    // Target rows: {kind: "target", id, icon, name, details, testing, nowRead, nowWrite,
    // topRead, topWrite, error, tested}; drive rows: {kind: "drive", id, icon, name, details}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    explicit DiskSpeedPresenter(QObject* parent = nullptr);

    QObject* testerObject() const;
    void setTester(QObject* tester);
    QVariantList rows() const;
    bool running() const;
    QString status() const;

    // The card came on screen.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void testAll();

signals:
    void changed();

private:
    DiskSpeedTester& tester() const;

    QPointer<DiskSpeedTester> tester_;
    bool followsShared_ = false;
};

} // namespace tavimo
