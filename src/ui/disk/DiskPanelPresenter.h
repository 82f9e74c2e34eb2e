#pragma once

#include "ui/OpenFailure.h"
#include "ui/disk/FollowedModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavimo {

class DiskCleaner;
class FileReveal;

// What the Disk tab shows of the cleaner (the startup-disk summary, the cleanup
// categories, the Trash card, big files and leftovers) and the commands it passes on.
// The confirmations and the pending file are the view's own state.
class DiskPanelPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Left unset, the shared cleaner.
    Q_PROPERTY(QObject* cleaner READ cleanerObject WRITE setCleaner NOTIFY changed)
    Q_PROPERTY(bool geek MEMBER geek_ NOTIFY changed)

    // The summary card.
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)
    Q_PROPERTY(bool nearlyFull READ nearlyFull NOTIFY changed)
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY changed)
    Q_PROPERTY(qint64 barTotal READ barTotal NOTIFY changed)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY changed)
    // Empty when there is no forecast.
    Q_PROPERTY(QString forecast READ forecast NOTIFY changed)
    Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
    Q_PROPERTY(bool showLegend READ showLegend NOTIFY changed)
    Q_PROPERTY(QString captionText READ captionText NOTIFY changed)
    Q_PROPERTY(qint64 legendFree READ legendFree NOTIFY changed)

    // The cleanup categories.
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool showNothing READ showNothing NOTIFY changed)
    // [{id, name, icon, help, sizeText, selected}] in the cleaner's order.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool showSimpleLine READ showSimpleLine NOTIFY changed)
    Q_PROPERTY(QString simpleLine READ simpleLine NOTIFY changed)
    Q_PROPERTY(QString simpleTip READ simpleTip NOTIFY changed)
    Q_PROPERTY(QString cleanTitle READ cleanTitle NOTIFY changed)
    Q_PROPERTY(bool cleanEnabled READ cleanEnabled NOTIFY changed)
    Q_PROPERTY(QStringList confirmLines READ confirmLines NOTIFY changed)
    Q_PROPERTY(QString confirmQuestion READ confirmQuestion NOTIFY changed)

    // The Trash card.
    Q_PROPERTY(QString trashSubtitle READ trashSubtitle NOTIFY changed)
    Q_PROPERTY(bool emptyTrashEnabled READ emptyTrashEnabled NOTIFY changed)

    // Big files and duplicates.
    Q_PROPERTY(bool finding READ finding NOTIFY changed)
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY changed)
    Q_PROPERTY(QString findTitle READ findTitle NOTIFY changed)
    Q_PROPERTY(bool showFindCaption READ showFindCaption NOTIFY changed)
    // [{name, countText, sizeText}]
    Q_PROPERTY(QVariantList folderTotals READ folderTotals NOTIFY changed)
    // [{url, name, reason, sizeText, selected}]
    Q_PROPERTY(QVariantList leftovers READ leftovers NOTIFY changed)
    Q_PROPERTY(QString leftoverTotalText READ leftoverTotalText NOTIFY changed)
    Q_PROPERTY(QString leftoverMoveTitle READ leftoverMoveTitle NOTIFY changed)
    Q_PROPERTY(bool leftoverMoveEnabled READ leftoverMoveEnabled NOTIFY changed)
    Q_PROPERTY(QString leftoverQuestion READ leftoverQuestion NOTIFY changed)
    // [{url, name, folderLine, sizeText, isLibrary, iconSource}]
    Q_PROPERTY(QVariantList bigFiles READ bigFiles NOTIFY changed)

    // Empty when there is none.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // Why the last click that shows files in the file manager showed nothing; empty otherwise.
    Q_PROPERTY(QString openFailure READ openFailure NOTIFY openFailureChanged)

public:
    explicit DiskPanelPresenter(QObject* parent = nullptr);

    QObject* cleanerObject() const;
    void setCleaner(QObject* cleaner);
    // Where Show in the file manager and Open go; the desktop's own unless a test hands in its own.
    void setFileReveal(FileReveal& reveal) { reveal_ = &reveal; }
    void setFileOpener(std::function<void(const QString& path)> open) { open_ = std::move(open); }
    // The free-space history's two uses; left as they are, the stored history of the
    // startup volume.
    void setRecordFreeSpace(std::function<void()> record) { recordFreeSpace_ = std::move(record); }
    void setForecast(std::function<std::optional<QString>()> forecast) { forecast_ = std::move(forecast); }

    QString freeText() const;
    bool nearlyFull() const;
    QVariantList breakdown() const;
    qint64 barTotal() const;
    double usedFraction() const;
    QString forecast() const;
    bool measuring() const;
    bool showLegend() const;
    QString captionText() const;
    qint64 legendFree() const;

    bool scanning() const;
    bool showNothing() const;
    QVariantList categories() const;
    bool showSimpleLine() const;
    QString simpleLine() const;
    QString simpleTip() const;
    QString cleanTitle() const;
    bool cleanEnabled() const;
    QStringList confirmLines() const;
    QString confirmQuestion() const;

    QString trashSubtitle() const;
    bool emptyTrashEnabled() const;

    bool finding() const;
    QString checkedText() const;
    QString findTitle() const;
    bool showFindCaption() const;
    QVariantList folderTotals() const;
    QVariantList leftovers() const;
    QString leftoverTotalText() const;
    QString leftoverMoveTitle() const;
    bool leftoverMoveEnabled() const;
    QString leftoverQuestion() const;
    QVariantList bigFiles() const;

    QString message() const;
    QString openFailure() const { return opened_.text(); }

    // Each time the tab comes on screen.
    Q_INVOKABLE void appeared();
    // The cleanup header's button: the categories and the breakdown again.
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE void cleanSelected();
    Q_INVOKABLE void revealCategory(const QString& id);
    Q_INVOKABLE void emptyTrash();
    // Measures the Trash again, for a card that comes back on screen.
    Q_INVOKABLE void refreshTrash();
    Q_INVOKABLE void findBigFiles();
    Q_INVOKABLE void setLeftoverSelected(const QString& url, bool selected);
    Q_INVOKABLE void trashSelectedLeftovers();
    Q_INVOKABLE void revealInFileManager(const QString& url);
    Q_INVOKABLE void openFile(const QString& url);
    Q_INVOKABLE void trashBigFile(const QString& url);
    // "library", "pending" or "normal": how the row of the big file at `url` ends.
    Q_INVOKABLE static QString bigFileActions(bool isLibrary, const QString& pendingUrl, const QString& url);

    // What the big-files search looks for: 300 MB, decimal.
    static constexpr qint64 bigFileMinimum = 300'000'000;

signals:
    void changed();
    // Apart, so the lists are not made again under the button that was clicked.
    void openFailureChanged();

private:
    DiskCleaner* cleaner() const;
    FileReveal& reveal() const;

    FollowedModel<DiskCleaner, DiskPanelPresenter> cleaner_{this};
    bool geek_ = false;
    FileReveal* reveal_ = nullptr;
    std::function<void(const QString&)> open_;
    std::function<void()> recordFreeSpace_;
    std::function<std::optional<QString>()> forecast_;
    OpenFailure opened_{this, [this] { emit openFailureChanged(); }};
};

} // namespace tavimo
