#pragma once

#include "ui/disk/DiskMapText.h"
#include "ui/disk/FollowedModel.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class DiskMapScanner;

// What the disk map card shows of the scanner, and its actions: the scan button
// that also stops, the target rows and the way through the tree.
class DiskMapPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Left unset, the shared scanner.
    Q_PROPERTY(QObject* scanner READ scannerObject WRITE setScanner NOTIFY changed)
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString scannedInText READ scannedInText NOTIFY changed)
    // [{id, name, icon, kindLabel, freeText, selected, accessibleName}] in the scanner's order.
    Q_PROPERTY(QVariantList targets READ targets NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString scanButtonTitle READ scanButtonTitle NOTIFY changed)
    Q_PROPERTY(QString scanButtonTip READ scanButtonTip NOTIFY changed)
    Q_PROPERTY(QString scanButtonSymbol READ scanButtonSymbol NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString scanningFolder READ scanningFolder NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString accessText READ accessText NOTIFY changed)
    Q_PROPERTY(bool hasAccessPage READ hasAccessPage CONSTANT)
    // MapNodeRef values, null for none.
    Q_PROPERTY(QVariant current READ current NOTIFY changed)
    Q_PROPERTY(QVariant root READ root NOTIFY changed)
    Q_PROPERTY(int treeRevision READ treeRevision NOTIFY changed)
    Q_PROPERTY(bool showBreadcrumb READ showBreadcrumb NOTIFY changed)
    Q_PROPERTY(QString backTitle READ backTitle NOTIFY changed)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)
    Q_PROPERTY(bool showHouse READ showHouse NOTIFY changed)
    // "" for a row that is left out.
    Q_PROPERTY(QString notInMapText READ notInMapText NOTIFY changed)
    Q_PROPERTY(QString downloadedText READ downloadedText NOTIFY changed)
    Q_PROPERTY(QString purgeableText READ purgeableText NOTIFY changed)
    // The "Purgeable" row: only where the system keeps such space.
    Q_PROPERTY(bool showPurgeable READ showPurgeable NOTIFY changed)
    // The "Not in the map" row's tooltip.
    Q_PROPERTY(QString notInMapTip READ notInMapTip NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

    Q_PROPERTY(bool showScannedIn READ showScannedIn NOTIFY changed)
    Q_PROPERTY(bool showTargetList READ showTargetList NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(bool showAdvice READ showAdvice NOTIFY changed)
    Q_PROPERTY(bool showMap READ showMap NOTIFY changed)
    Q_PROPERTY(bool showHint READ showHint NOTIFY changed)
    Q_PROPERTY(bool showAccess READ showAccess NOTIFY changed)
    Q_PROPERTY(bool showCollector READ showCollector NOTIFY changed)
    Q_PROPERTY(bool showHiddenSpace READ showHiddenSpace NOTIFY changed)
    Q_PROPERTY(bool showMessage READ showMessage NOTIFY changed)
public:
    explicit DiskMapPresenter(QObject* parent = nullptr);

    QObject* scannerObject() const;
    void setScanner(QObject* scanner);
    bool geek() const { return geek_; }
    void setGeek(bool geek);

    QString title() const;
    QString scannedInText() const;
    QVariantList targets() const;
    bool scanning() const;
    QString scanButtonTitle() const;
    QString scanButtonTip() const;
    QString scanButtonSymbol() const;
    QString progressText() const;
    QString scanningFolder() const;
    QString hint() const;
    QString accessText() const;
    static bool hasAccessPage();
    QVariant current() const;
    int treeRevision() const;
    QVariant root() const;
    bool showBreadcrumb() const;
    QString backTitle() const;
    QString currentName() const;
    bool showHouse() const;
    QString notInMapText() const;
    QString downloadedText() const;
    QString purgeableText() const;
    bool showPurgeable() const;
    QString notInMapTip() const;
    QString message() const;
    bool showScannedIn() const;
    bool showTargetList() const;
    bool showProgress() const;
    bool showAdvice() const;
    bool showMap() const;
    bool showHint() const;
    bool showAccess() const;
    bool showCollector() const;
    bool showHiddenSpace() const;
    bool showMessage() const;

    // Each time the card comes on screen: the targets, then the purgeable figure.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void selectTarget(const QString& id);
    // Stops a running scan; otherwise starts one (in Simple mode of the main disk).
    Q_INVOKABLE void scanOrStop();
    // Shows a folder with children; files, empty folders and the folded node change nothing.
    Q_INVOKABLE void openNode(const QVariant& node);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void showNode(const QVariant& node);
    // The breadcrumb's two buttons.
    Q_INVOKABLE void showParent();
    Q_INVOKABLE void showRoot();
    Q_INVOKABLE void openAccessSettings();

signals:
    void changed();

private:
    DiskMapScanner* scanner() const;
    DiskMapSections sections() const;

    FollowedModel<DiskMapScanner, DiskMapPresenter> scanner_{this};
    bool geek_ = false;
};

} // namespace tavimo
