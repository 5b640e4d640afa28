#pragma once

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"
#include "pane/lists/ListsPane.h"
#include "pane/lists/RuleListModel.h"
#include "pane/lists/RulePasteboard.h"

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

// The rule list's operations on the shown folder's rule set: adding,
// editing, duplicating, renaming, removing, (de)activating, copying and
// pasting, searching and running the folder now. Every rule that enters a
// rule set goes through insertRules(), which lets the folder filter it.
//
// Edits change the cached rule set in memory and mark it dirty (the whole
// set, or only the local database for active switches); the pane's batched
// saving writes it, and a failed write leaves it dirty for the next try.
class ComVantorel_FerloRuleListController : public QObject {
    Q_OBJECT
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using RulePtr = ComVantorel_FerloRulePtr;

    static QString newRuleName() { return tr("New Rule"); }
    static QString copyPrefix() { return tr("Copy of "); }
    static QString ruleWarningTitle() { return tr("Rule Warning"); }
    static QString ruleErrorTitle() { return tr("Rule Error"); }
    static QString ruleErrorText()
    {
        return tr("This operation cannot be completed as Ferlo has encountered an internal error. Please contact "
                  "support for help.");
    }
    static QString searchErrorTitle() { return tr("Search Error"); }
    static QString searchErrorText()
    {
        return tr("There was an error performing your search. Please contact support for help.");
    }
    static QString invalidRuleTitle() { return tr("Invalid Rule"); }
    static QString invalidRuleText()
    {
        return tr("This rule contains errors that may need to be corrected. Unless you edit the rule to fix the "
                  "problem, this rule may not run properly.");
    }
    static QString invalidRulesTitle() { return tr("Invalid Rules"); }
    static QString invalidRulesText()
    {
        return tr("Your rules contain errors that may need to be corrected. Unless you edit the rules to fix the "
                  "problem, they rule may not run properly.");
    }
    static QString loadErrorTitle() { return tr("Could not load rules"); }
    static QString loadErrorText() { return tr("The rules are either corrupt or not a valid rules file."); }
    static inline const QString suppressRuleStatusButtonHelpKey = QStringLiteral("SuppressRuleStatusButtonHelp");
    static QString ruleStatusHelpText()
    {
        return tr("Want to see how your rules are doing?\n\nClick the Rule Status button to see the status of your "
                  "files. There you can see what rules match your files as well as the last time they were "
                  "processed.\n\nIf there was an error, you can see that there as well.");
    }
    // The clipboard's type of copied rules (a keyed archive of the rule list).
    static inline const QString rulePasteboardType = ComVantorel_FerloRulePasteboard::rulesType;

    // Which controls can act now (after every change of selection or list).
    struct ButtonStates {
        bool add = false;
        bool duplicate = false;
        bool remove = false;
        bool edit = false;
        bool preview = false;
        bool run = false;
        bool exportRules = false;
    };

    explicit ComVantorel_FerloRuleListController(ComVantorel_FerloListsPane* pane, QObject* parent = nullptr);

    ComVantorel_FerloRuleListModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }
    ComVantorel_FerloListsPane* pane() const { return pane_; }

    // Shows the folder's rules (none: an empty list); clears the search.
    void loadRules(const FolderPtr& folder);
    FolderPtr currentFolder() const { return folder_.lock(); }
    ComVantorel_FerloRuleSetPtr ruleSet() const { return model_.ruleSet(); }
    const std::vector<RulePtr>& currentRules() const { return model_.currentRules(); }
    QList<int> selectedRows() const;
    std::vector<RulePtr> selectedRules() const;
    void selectVisibleRows(const QList<int>& rows);
    // Real indexes of the selected rows ("Rule Error" when one is lost).
    QList<int> selectedRealIndexes();
    void reloadRules();

    // ---- Rules in and out ------------------------------------------------------------

    // Puts the rules into the folder's set at the real index (-1: the end),
    // each filtered by the folder first.
    void insertRules(std::vector<RulePtr> rules, const FolderPtr& folder, int index);
    void addRuleForFolder(const RulePtr& rule, const FolderPtr& folder) { insertRules({rule}, folder, -1); }
    void removeRulesAtIndexes(QList<int> indexes, const FolderPtr& folder);
    void insertFinishedRule(const RulePtr& rule);
    void replaceFinishedRule(const RulePtr& rule, const QString& identifier, int index);

    // ---- The user's actions ----------------------------------------------------------

    void addRule();
    void editRule();
    void duplicateRule();
    // Asks first, then removes the selected rules.
    void removeRule();
    void setRuleName(int row, const QString& name);
    // `allVisible`: the Control-click form, every visible rule at once.
    void toggleActive(int row, bool active, bool allVisible);
    // The selected rules as clipboard bytes, and pasting such bytes after the selection.
    QByteArray copyData() const;
    void copy() const;
    bool canPaste() const;
    void paste();
    void pasteData(const QByteArray& data);
    void searchRules(const QString& text);
    void runRulesNow();
    void watcherTaskDidEnd();
    bool isRunEnabled() const { return runEnabled_; }
    // Checks every cached rule set's rules again (after a volume came or
    // went, or the machine woke), forgetting the paths found for file
    // aliases, and redraws the shown rules.
    void validateAllRules();
    // The user declined to replace the shown folder that went missing: its
    // rules are switched off (they cannot run anyway).
    void deactivateAllRules();

    ButtonStates buttonStates() const;

signals:
    void buttonsChanged();
    // The view should scroll to this visible row and take the focus.
    void rowRevealed(int row);
    // A rule was added or switched on: the rule status button is worth a
    // pointer (ruleStatusHelpText()).
    void ruleStatusHelpOffered();

private:
    void validateRuleButtons() { emit buttonsChanged(); }
    void alertLater(const QString& title, const QString& text);
    QString ruleIdentifier(const RulePtr& rule) const;

    ComVantorel_FerloListsPane* pane_;
    ComVantorel_FerloListsPane fallbackPane_;
    ComVantorel_FerloRuleListModel model_;
    QItemSelectionModel selection_;
    std::weak_ptr<ComVantorel_FerloFolder> folder_;
    bool runEnabled_ = true;
};
