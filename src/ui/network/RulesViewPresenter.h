#pragma once

#include "ui/network/RuleFilter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavimo {

class Clock;
class NetworkMonitor;
class RuleBook;
class RuleListModel;

// The rules window: its whole view state (filter, search, selections, the sheets' fields
// and the group draft) and what the sidebar, the list, the detail pane, the apply bar
// and the sheets show, worked out afresh whenever the book or the monitor publishes.
// Every edit goes to the book.
class RulesViewPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // None: the shared ones.
    Q_PROPERTY(QObject* book READ bookObject WRITE setBook NOTIFY changed)
    Q_PROPERTY(QObject* net READ netObject WRITE setNet NOTIFY changed)

    // --- view state ---
    Q_PROPERTY(int filter READ filterIndex NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString selected READ selectedText NOTIFY changed)
    Q_PROPERTY(bool adding READ adding NOTIFY changed)
    Q_PROPERTY(QString newTarget READ newTarget WRITE setNewTarget NOTIFY changed)
    Q_PROPERTY(QString newNote READ newNote WRITE setNewNote NOTIFY changed)
    Q_PROPERTY(QString addError READ addErrorText NOTIFY changed)
    Q_PROPERTY(bool newAllow READ newAllow WRITE setNewAllow NOTIFY changed)
    Q_PROPERTY(QString selectedList READ selectedListText NOTIFY changed)
    Q_PROPERTY(bool addingLists READ addingLists NOTIFY changed)
    Q_PROPERTY(QString customURL READ customURL WRITE setCustomURL NOTIFY changed)
    Q_PROPERTY(QString customName READ customName WRITE setCustomName NOTIFY changed)
    Q_PROPERTY(QString selectedGroup READ selectedGroupText NOTIFY changed)
    Q_PROPERTY(QString groupDraft READ groupDraft WRITE setGroupDraft NOTIFY changed)

    // --- what is shown ---
    // [{title, symbol, colour, count, selected}], in filter order.
    Q_PROPERTY(QVariantList filterRows READ filterRows NOTIFY changed)
    // [{name, on, count, selected}]; empty without groups.
    Q_PROPERTY(QVariantList groupRows READ groupRows NOTIFY changed)
    // [{id, name, enabled, downloading, countText, selected}].
    Q_PROPERTY(QVariantList listRows READ listRows NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerSymbol READ headerSymbol NOTIFY changed)
    Q_PROPERTY(QString headerColour READ headerColour NOTIFY changed)
    Q_PROPERTY(QString headerCount READ headerCount NOTIFY changed)
    Q_PROPERTY(QObject* rules READ rulesModel CONSTANT)
    // Empty while rules are listed.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The information pane's note on how rules go into force.
    Q_PROPERTY(QString blockingNote READ blockingNote NOTIFY changed)
    // "applying", "pending", "reapply", "message" or "none".
    Q_PROPERTY(QString applyCase READ applyCase NOTIFY changed)
    // The bar's sentence, its symbol (none beside the spinner) and the symbol's colour.
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)
    Q_PROPERTY(QString applySymbol READ applySymbol NOTIFY changed)
    Q_PROPERTY(QString applyColour READ applyColour NOTIFY changed)
    // "list", "rule" or "information".
    Q_PROPERTY(QString pane READ pane NOTIFY changed)
    // {target, kindSymbol, explanation, status, added, why, seen, addresses, apps}.
    Q_PROPERTY(QVariantMap ruleDetail READ ruleDetail NOTIFY changed)
    // {id, name, detail, status, domains, updated ("" for none), from, downloading}.
    Q_PROPERTY(QVariantMap listDetail READ listDetail NOTIFY changed)
    Q_PROPERTY(QStringList groups READ groups NOTIFY changed)
    // [{id, name, detail, on}], in catalog order.
    Q_PROPERTY(QVariantList catalogRows READ catalogRows NOTIFY changed)

public:
    explicit RulesViewPresenter(QObject* parent = nullptr);
    ~RulesViewPresenter() override;

    QObject* bookObject() const;
    void setBook(QObject* book);
    QObject* netObject() const;
    void setNet(QObject* net);
    // None: the system clock.
    void setClock(const Clock* clock);

    RuleFilter filter() const { return filter_; }
    int filterIndex() const { return int(filter_); }
    QString search() const { return search_; }
    void setSearch(const QString& text);
    const std::optional<QUuid>& selected() const { return selected_; }
    QString selectedText() const;
    bool adding() const { return adding_; }
    QString newTarget() const { return newTarget_; }
    void setNewTarget(const QString& text);
    QString newNote() const { return newNote_; }
    void setNewNote(const QString& text);
    const std::optional<QString>& addError() const { return addError_; }
    QString addErrorText() const { return addError_.value_or(QString()); }
    bool newAllow() const { return newAllow_; }
    void setNewAllow(bool allow);
    const std::optional<QString>& selectedList() const { return selectedList_; }
    QString selectedListText() const { return selectedList_.value_or(QString()); }
    bool addingLists() const { return addingLists_; }
    QString customURL() const { return customURL_; }
    void setCustomURL(const QString& text);
    QString customName() const { return customName_; }
    void setCustomName(const QString& text);
    const std::optional<QString>& selectedGroup() const { return selectedGroup_; }
    QString selectedGroupText() const { return selectedGroup_.value_or(QString()); }
    QString groupDraft() const { return groupDraft_; }
    void setGroupDraft(const QString& text);

    QVariantList filterRows() const { return filterRows_; }
    QVariantList groupRows() const { return groupRows_; }
    QVariantList listRows() const { return listRows_; }
    QString headerTitle() const { return headerTitle_; }
    QString headerSymbol() const;
    QString headerColour() const;
    QString headerCount() const { return headerCount_; }
    QObject* rulesModel() const;
    RuleListModel& ruleList() const { return *rules_; }
    QString emptyText() const { return emptyText_; }
    QString blockingNote() const;
    QString applyCase() const { return applyCase_; }
    QString applyText() const { return applyText_; }
    QString applySymbol() const { return applySymbol_; }
    QString applyColour() const { return applyColour_; }
    QString pane() const { return pane_; }
    QVariantMap ruleDetail() const { return ruleDetail_; }
    QVariantMap listDetail() const { return listDetail_; }
    QStringList groups() const { return groups_; }
    QVariantList catalogRows() const { return catalogRows_; }

    // --- sidebar ---
    Q_INVOKABLE void chooseFilter(int index);
    Q_INVOKABLE void chooseGroup(const QString& name);
    Q_INVOKABLE void chooseList(const QString& id);
    Q_INVOKABLE void switchGroup(const QString& name, bool on);
    Q_INVOKABLE void switchList(const QString& id, bool on);
    // "Add Blocklists…".
    Q_INVOKABLE void openAddLists();

    // --- rule column ---
    // "+".
    Q_INVOKABLE void openAddRule();
    Q_INVOKABLE void chooseRule(const QString& id);
    Q_INVOKABLE void switchRule(const QString& id, bool on);
    Q_INVOKABLE void deleteRule(const QString& id);

    // --- apply bar ---
    Q_INVOKABLE void turnOn();
    Q_INVOKABLE void turnOnAgain();
    Q_INVOKABLE void undoChanges();
    Q_INVOKABLE void dismissMessage();

    // --- detail pane ---
    Q_INVOKABLE void updateList(const QString& id);
    Q_INVOKABLE void removeList(const QString& id);
    // The group field's Return.
    Q_INVOKABLE void submitGroup();
    // A name of the group menu, or "No group" with the empty text.
    Q_INVOKABLE void pickGroup(const QString& name);

    // --- sheets ---
    Q_INVOKABLE void addRule();
    Q_INVOKABLE void cancelAddRule();
    Q_INVOKABLE void switchCatalogList(const QString& id, bool on);
    Q_INVOKABLE void addList();
    Q_INVOKABLE void doneAddingLists();

    // Works out everything shown now; model changes ask for it on the next turn of the
    // event loop, so a burst of them costs one pass.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    RuleBook& book() const;
    NetworkMonitor& net() const;
    const Clock& clock() const;
    void follow();
    void scheduleRefresh();
    void stateChanged();
    template <typename T>
    void setField(T& field, const T& value);

    QPointer<RuleBook> book_;
    QPointer<NetworkMonitor> net_;
    const Clock* clock_ = nullptr;
    QMetaObject::Connection bookConnection_;
    QMetaObject::Connection netConnection_;
    bool refreshQueued_ = false;

    RuleFilter filter_ = RuleFilter::all;
    QString search_;
    std::optional<QUuid> selected_;
    bool adding_ = false;
    QString newTarget_;
    QString newNote_;
    std::optional<QString> addError_;
    bool newAllow_ = false;
    std::optional<QString> selectedList_;
    bool addingLists_ = false;
    QString customURL_;
    QString customName_;
    std::optional<QString> selectedGroup_;
    QString groupDraft_;
    // The rule the group draft was last taken from; none while no rule is shown.
    std::optional<QUuid> draftRule_;

    QVariantList filterRows_;
    QVariantList groupRows_;
    QVariantList listRows_;
    QString headerTitle_;
    QString headerCount_;
    RuleListModel* rules_;
    QString emptyText_;
    QString applyCase_;
    QString applyText_;
    QString applySymbol_;
    QString applyColour_;
    QString pane_;
    QVariantMap ruleDetail_;
    QVariantMap listDetail_;
    QStringList groups_;
    QVariantList catalogRows_;
};

} // namespace tavimo
