#pragma once

#include "pane/lists/FolderDropHandler.h"
#include "pane/lists/FolderListController.h"
#include "pane/lists/FolderListStore.h"
#include "pane/lists/ListsPane.h"
#include "pane/lists/RuleDropHandler.h"
#include "pane/lists/RuleExchange.h"
#include "pane/lists/RuleListController.h"
#include "pane/lists/SyncedRulesHost.h"
#include "platform/ui/SearchField.h"

#include <QWidget>

#include <functional>

class ComVantorel_FerloAddFolderPanel;
class ComVantorel_FerloFolderContextMenu;
class ComVantorel_FerloFolderSyncButtons;
class ComVantorel_FerloModifierKeySwapper;
class ComVantorel_FerloRuleSearchReveal;
class ComVantorel_FerloUnitField;
class QAction;
class QCheckBox;
class QLabel;
class QLayout;
class QListView;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

// The page of the "Folders" tab: the watched folders on the left, the rules
// of the selected folder on the right, each with its buttons and action
// menu, and the rule search field above the rules. The widget only wires
// the views to the two list controllers; the window around it answers
// alerts, questions and the rule editor (ComVantorel_FerloListsPane). It
// answers the rule sync through the narrow ComVantorel_FerloSyncedRulesHost.
class ComVantorel_FerloFoldersTab : public QWidget, public ComVantorel_FerloSyncedRulesHost {
    Q_OBJECT
public:
    explicit ComVantorel_FerloFoldersTab(ComVantorel_FerloListsPane& pane, QWidget* parent = nullptr);
    ~ComVantorel_FerloFoldersTab() override;

    ComVantorel_FerloFolderListController& folders() { return folders_; }
    ComVantorel_FerloFolderListStore& store() { return store_; }
    ComVantorel_FerloRuleListController& rules() { return rules_; }
    ComVantorel_FerloRuleExchange& exchange() { return exchange_; }
    // Drags and drops in the two lists.
    ComVantorel_FerloFolderDropHandler& folderDrops() { return folderDrops_; }
    ComVantorel_FerloRuleDropHandler& ruleDrops() { return ruleDrops_; }

    QListView* folderView() const { return folderView_; }
    // The rows' sync buttons, over the folder list.
    ComVantorel_FerloFolderSyncButtons* folderSyncButtons() const { return syncButtons_; }
    QListView* ruleView() const { return ruleView_; }
    ComVantorel_FerloSearchField* searchField() const { return searchField_; }
    // The button that shows the search field (hidden while the field shows).
    QToolButton* searchButton() const { return searchButton_; }
    QToolButton* removeFolderButton() const { return removeFolderButton_; }
    QToolButton* addRuleButton() const { return addRuleButton_; }
    QToolButton* removeRuleButton() const { return removeRuleButton_; }
    QToolButton* editRuleButton() const { return editRuleButton_; }
    QPushButton* previewButton() const { return previewButton_; }
    QAction* runRulesAction() const { return runAction_; }
    QCheckBox* purgeDupesBox() const { return purgeDupesBox_; }
    QCheckBox* purgePartialDownloadsBox() const { return purgePartialDownloadsBox_; }
    ComVantorel_FerloUnitField* partialDownloadAgeField() const { return partialDownloadAgeField_; }
    QAction* pauseFolderAction() const { return pauseAction_; }
    QAction* exportRulesAction() const { return exportAction_; }
    QAction* exportAllRulesAction() const { return exportAllAction_; }
    QAction* importRulesAction() const { return importAction_; }
    ComVantorel_FerloFolderContextMenu* folderContextMenu() const { return contextMenu_; }
    QToolButton* folderActionsButton() const { return folderActionsButton_; }
    QToolButton* ruleActionsButton() const { return ruleActionsButton_; }
    // What to do, shown over a list while it is empty (the rule list's only
    // with a folder selected and no search typed).
    QLabel* folderListHint() const { return folderListHint_; }
    QLabel* ruleListHint() const { return ruleListHint_; }

    static QString missingFolderTitle()
    {
        return tr("Ferlo cannot find folder. Would you like to select another folder?");
    }
    static QString missingFolderText()
    {
        return tr("Any rules for this folder will be transferred to the folder you select, otherwise they will be "
                  "disabled.");
    }

    static QString exportAllMessage()
    {
        return tr("Select a folder to save your rules to. There will be one export file for each folder.");
    }

    // Imports the program's sample rules at the end of the current folder's
    // list and selects the first rule; false when there is no folder or the
    // sample rules could not be read.
    bool loadSampleRules();
    // Enables the controls for the current folder and selection.
    void updateControls();
    // Every rule checked again, and both lists redrawn (their error markers).
    void validateAllRules();

    // ---- The rule search field ------------------------------------------------------
    //
    // Hidden until the search button (or toggleRuleSearchField) shows it; its
    // clear button and Escape hide it again, as does the focus leaving it
    // while it is empty, and so does switching folders. Hiding clears the
    // filter. The field's width, set by the divider beside it, is kept in
    // "RuleSearchFieldWidth" (absent for the usual 100 points).
    static inline const QString ruleSearchFieldWidthKey = QStringLiteral("RuleSearchFieldWidth");
    static constexpr double defaultRuleSearchFieldWidth = 100.0;
    void toggleRuleSearchField();
    void showRuleSearchField(bool show);
    bool isRuleSearchFieldShown() const;
    double ruleSearchFieldWidth() const { return ruleSearchFieldWidth_; }
    // Showing and hiding animate unless the desktop asks for reduced motion.
    ComVantorel_FerloRuleSearchReveal* ruleSearchReveal() const { return searchReveal_; }

    static QString duplicateRuleToolTip() { return tr("Duplicate the currently selected rule."); }
    static QString addRuleToolTip() { return tr("Add a rule"); }
    // With Alt held, the add button duplicates the selected rule.
    bool addButtonDuplicates() const { return addButtonDuplicates_; }
    // Ends a rename in the rules table, keeping the name typed so far.
    void endRuleNameEditing();
    // The folder list from its beginning, with the selected folder in view
    // (after the last selected folder was restored).
    void revealCurrentFolder();

    // ComVantorel_FerloSyncedRulesHost
    const std::vector<FolderPtr>& listedFolders() const override { return folders_.folderList(); }
    FolderPtr selectedFolder() const override { return folders_.currentFolder(); }
    bool isRenamingRule() const override;
    QString editedRuleIdentifier() const override;
    void cancelRuleEditor() override;
    void saveSettingsNow() override;
    void redrawFolder(const ComVantorel_FerloFolder* folder) override { folders_.invalidateFolder(folder); }
    void redrawAllFolders() override { folders_.invalidateAllFolders(); }
    void reloadShownRules(const FolderPtr& folder) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeFolderColumn();
    QWidget* makeRuleColumn();
    QLayout* makeFolderOptions();
    QMenu* makeFolderMenu();
    QMenu* makeRuleMenu();
    // The add button's panel, on this window, opening at `start`; `chosen` gets the chosen path.
    ComVantorel_FerloAddFolderPanel* openFolderPanel(const QString& title, const QString& start,
                                                     std::function<void(const QString&)> chosen);
    void chooseNewFolder();
    QLayout* makeSearchRow(QWidget* column);
    void setRuleSearchFieldWidth(double width);
    // The search field's width as stored, within the room beside it.
    double storedRuleSearchFieldWidth() const;
    void setAddButtonDuplicates(bool duplicates);
    void addOrDuplicateRule();
    void updateListHints();
    // A selected folder that cannot be found: offer another in its place.
    void offerReplacement(const ComVantorel_FerloFolder::Ptr& folder);
    void chooseReplacementFolder(const ComVantorel_FerloFolder::Ptr& folder);
    void chooseImportFile();
    void chooseExportFile();
    void chooseExportDirectory();

    ComVantorel_FerloListsPane& pane_;
    ComVantorel_FerloFolderListController folders_;
    ComVantorel_FerloFolderListStore store_;
    ComVantorel_FerloRuleListController rules_;
    ComVantorel_FerloRuleExchange exchange_;
    ComVantorel_FerloFolderDropHandler folderDrops_;
    ComVantorel_FerloRuleDropHandler ruleDrops_;

    QListView* folderView_ = nullptr;
    QListView* ruleView_ = nullptr;
    ComVantorel_FerloFolderSyncButtons* syncButtons_ = nullptr;
    ComVantorel_FerloSearchField* searchField_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QSplitter* searchSplitter_ = nullptr;
    ComVantorel_FerloRuleSearchReveal* searchReveal_ = nullptr;
    double ruleSearchFieldWidth_ = defaultRuleSearchFieldWidth;
    bool addButtonDuplicates_ = false;
    ComVantorel_FerloModifierKeySwapper* swapper_ = nullptr;
    QToolButton* addFolderButton_ = nullptr;
    QToolButton* removeFolderButton_ = nullptr;
    QToolButton* addRuleButton_ = nullptr;
    QToolButton* removeRuleButton_ = nullptr;
    QToolButton* editRuleButton_ = nullptr;
    QToolButton* folderActionsButton_ = nullptr;
    QToolButton* ruleActionsButton_ = nullptr;
    QLabel* folderListHint_ = nullptr;
    QLabel* ruleListHint_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QCheckBox* purgeDupesBox_ = nullptr;
    QCheckBox* purgePartialDownloadsBox_ = nullptr;
    ComVantorel_FerloUnitField* partialDownloadAgeField_ = nullptr;
    QAction* pauseAction_ = nullptr;
    ComVantorel_FerloFolderContextMenu* contextMenu_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* editAction_ = nullptr;
    QAction* renameAction_ = nullptr;
    QAction* duplicateAction_ = nullptr;
    QAction* removeAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* exportAllAction_ = nullptr;
    QAction* importAction_ = nullptr;
    QAction* sampleRulesAction_ = nullptr;
    std::weak_ptr<ComVantorel_FerloFolder> offeredFolder_;
    bool ruleStatusHelpShown_ = false;
};
