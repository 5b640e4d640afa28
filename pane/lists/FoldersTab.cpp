/*
 * Builds a tab with the watched folders on the left, the selected folder's rules on the right and
 * that folder's clean-up options below. Two controllers, folders_ and rules_, hold the models and
 * selections that the views show. Selecting a folder loads its rules, and updateControls then
 * derives the state of the buttons, actions and option fields from the controllers again. Dialogs
 * and questions answer later through callbacks, which hold the folder weakly. The three builder
 * methods must have run before updateControls, because it touches widgets from each of them.
 */
#include "pane/lists/FoldersTab.h"

#include "pane/lists/AddFolderPanel.h"
#include "model/files/Common.h"
#include "model/rules/RulesFile.h"
#include "pane/lists/FolderTableView.h"
#include "pane/lists/FolderContextMenu.h"
#include "pane/lists/FolderListDelegate.h"
#include "pane/lists/FolderSyncButtons.h"
#include "pane/lists/RuleListDelegate.h"
#include "model/engine/TrashSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/HybridPullDownButton.h"
#include "platform/ui/ModifierKeySwapper.h"
#include "pane/lists/RuleSearchReveal.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/ToolTipMenu.h"
#include "pane/common/fields/UnitField.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// `label` stands in for the icon on a desktop without an icon theme.
QToolButton* dressButton(QToolButton* button, const QString& iconName, const QString& label, const QString& toolTip)
{
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull())
        button->setText(label);
    else
        button->setIcon(icon);
    button->setToolTip(toolTip);
    // A button that shows just an icon has no text for a screen reader, so the tool tip serves as
    // its accessible name too. setAddButtonDuplicates comes through here again, which keeps the
    // spoken name in step with what the button does at the moment.
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    return button;
}

QToolButton* toolButton(const QString& iconName, const QString& label, const QString& toolTip, QWidget* parent)
{
    return dressButton(new ComVantorel_FerloButton(parent), iconName, label, toolTip);
}

// The two lists' action pull-downs say on screen whose actions they hold.
QToolButton* menuButton(QMenu* menu, const QString& label, const QString& toolTip, QWidget* parent)
{
    QToolButton* button = dressButton(new ComVantorel_FerloHybridPullDownButton(parent),
                                      QStringLiteral("application-menu"), label, toolTip);
    // dressButton sets the label only where the icon is missing. These buttons show it beside the
    // icon as well, so it is set again here whatever the theme offered.
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMenu(menu);
    // InstantPopup opens the menu at the press. The button has no action of its own that a plain
    // click could run.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// What to do in a list that is empty, centred over it; clicks go through.
QLabel* emptyListHint(QListView* view, const QString& text)
{
    auto* hint = new QLabel(text, view->viewport());
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout sits on the viewport, so the hint follows the size of the list and wraps its
    // words to that width.
    auto* layout = new QVBoxLayout(view->viewport());
    layout->addWidget(hint, 0, Qt::AlignVCenter);
    // The hint starts hidden; from then on updateListHints decides when it is seen.
    hint->hide();
    return hint;
}

// A file dialog of the window that deletes itself when closed; `chosen` gets
// the chosen path. The caller adds its settings, then opens it.
QFileDialog* fileDialog(QWidget* window, const QString& title, QFileDialog::FileMode mode, QObject* receiver,
                        std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(window, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    // `receiver` is the context of the connection: once it is destroyed, a dialog that is still
    // open can no longer call `chosen`, which usually captures it.
    QObject::connect(dialog, &QFileDialog::fileSelected, receiver, std::move(chosen));
    return dialog;
}

} // namespace

// ruleDrops_ takes its session from folderDrops_, so that both lists share one drag session. C++
// initialises members in the order of their declaration, not of this list, so folderDrops_ has to
// be declared before ruleDrops_, and folders_, rules_ and exchange_ before both if their
// constructors are to use them.
ComVantorel_FerloFoldersTab::ComVantorel_FerloFoldersTab(ComVantorel_FerloListsPane& pane, QWidget* parent)
    : QWidget(parent), pane_(pane), store_(pane), rules_(&pane), exchange_(rules_, pane),
      folderDrops_(folders_, rules_, exchange_, ComVantorel_FerloListDragPayload::newSession()),
      ruleDrops_(folders_, rules_, exchange_, folderDrops_.session())
{
    setObjectName(QStringLiteral("FoldersTab"));
    folders_.setDelegate(&store_);
    folders_.setConfirmation([this](const QString& title, const QString& text, std::function<void(bool)> answer) {
        pane_.askUser(title, text, tr("Remove"), tr("Cancel"), std::move(answer));
    });
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(makeFolderColumn());
    splitter->addWidget(makeRuleColumn());
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // Neither list can be dragged shut with the divider, so both stay reachable.
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(makeFolderOptions());

    connect(&folders_, &ComVantorel_FerloFolderListController::folderSelected, this,
            [this](const ComVantorel_FerloFolder::Ptr& folder) {
                // Putting the search field away also clears the filter, and that comes before the
                // load, so a search typed for the previous folder does not hide rules of the new
                // one.
                showRuleSearchField(false);
                rules_.loadRules(folder);
                updateControls();
                if (folder && !folder->isValid()) {
                    // One offer per selection, after the selection has settled.
                    offeredFolder_ = folder;
                    // The timer fires once control is back in the event loop. If the user has gone
                    // from missing folder A to missing folder B by then, offeredFolder_ is B and
                    // A's timer does nothing. If A was selected twice, the first timer's
                    // offerReplacement empties offeredFolder_, so the second finds no match and
                    // the question is not asked twice. The weak pointer keeps a removed folder
                    // from living on just for this.
                    QTimer::singleShot(0, this, [this, weak = std::weak_ptr(folder)] {
                        const auto missing = weak.lock();
                        if (missing && missing == offeredFolder_.lock() && missing == folders_.currentFolder())
                            offerReplacement(missing);
                    });
                }
            });
    connect(&rules_, &ComVantorel_FerloRuleListController::buttonsChanged, this, &ComVantorel_FerloFoldersTab::updateControls);
    connect(&rules_, &ComVantorel_FerloRuleListController::rowRevealed, this,
            [this](int row) { ruleView_->scrollTo(rules_.model()->index(row)); });
    store_.setChangeHandler([this] { updateControls(); });
    // Rows can come and go without a call to updateControls, so the hints listen to both models
    // directly. A reset emits neither of the row signals and needs its own connection.
    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(folders_.model()), static_cast<QAbstractItemModel*>(rules_.model())}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &ComVantorel_FerloFoldersTab::updateListHints);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ComVantorel_FerloFoldersTab::updateListHints);
        connect(model, &QAbstractItemModel::modelReset, this, &ComVantorel_FerloFoldersTab::updateListHints);
    }
    connect(searchField_, &QLineEdit::textChanged, this, &ComVantorel_FerloFoldersTab::updateListHints);
    updateControls();
    // Alt turns the add button into a duplicate button, whichever control has the keyboard.
    swapper_ = new ComVantorel_FerloModifierKeySwapper(this);
    swapper_->registerHandler(this, Qt::AltModifier, [this](bool held) { setAddButtonDuplicates(held); });
    swapper_->setEnabled(true);
}

void ComVantorel_FerloFoldersTab::updateListHints()
{
    folderListHint_->setVisible(folders_.model()->rowCount() == 0);
    // The rule hint needs a folder, no rows and no search text. With a search text, an empty list
    // may just mean that nothing matched, and advice to add or import rules would mislead.
    ruleListHint_->setVisible(folders_.currentFolder() && rules_.model()->rowCount() == 0 && searchField_->text().isEmpty());
}

// The views are children of this tab, and left alone they would be deleted by the base class,
// after the members folders_ and rules_ and the models they provide are gone. Deleting them here
// also takes them off the parent's list of children, so they are not deleted twice.
ComVantorel_FerloFoldersTab::~ComVantorel_FerloFoldersTab()
{
    // Before the buttons it switches go.
    delete swapper_;
    // The views go before the models they show.
    delete folderView_;
    delete ruleView_;
}

QWidget* ComVantorel_FerloFoldersTab::makeFolderColumn()
{
    auto* column = new QWidget(this);
    auto* folderView = new ComVantorel_FerloFolderTableView(column);
    folderView->setDropTarget(&folderDrops_);
    folderDrops_.setMotionSetting(pane_.motionSetting());
    connect(&folderDrops_, &ComVantorel_FerloFolderDropHandler::dropHighlightChanged, folderView,
            &ComVantorel_FerloFolderTableView::setDropHighlightShown);
    folderView_ = folderView;
    folderView_->setObjectName(QStringLiteral("FolderList"));
    folderView_->setAccessibleName(tr("Watched folders"));
    folderView_->setModel(folders_.model());
    // setModel gives a view a new selection model of its own, so the controller's must be set
    // after it. In the other order the view and folders_ would each have their own idea of the
    // selected row.
    folderView_->setSelectionModel(folders_.selectionModel());
    auto* delegate = new ComVantorel_FerloFolderListDelegate(folderView_);
    delegate->setSyncMarkersAreButtons(true);
    folderView_->setItemDelegate(delegate);
    folderView_->setIconSize(QSize(20, 20));
    folderView_->setUniformItemSizes(true);
    folderView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Delete and Backspace pressed in the list reach eventFilter through this.
    folderView_->installEventFilter(this);

    addFolderButton_ = toolButton(QStringLiteral("list-add"), QStringLiteral("+"), tr("Add a folder to watch"), column);
    removeFolderButton_ = toolButton(QStringLiteral("list-remove"), QStringLiteral("\u2212"), tr("Remove the selected folder"), column);
    connect(addFolderButton_, &QToolButton::clicked, this, &ComVantorel_FerloFoldersTab::chooseNewFolder);
    connect(removeFolderButton_, &QToolButton::clicked, this, [this] { folders_.deleteFolder(); });
    QMenu* menu = makeFolderMenu();
    // The context menu and the Folder Actions button use the same QMenu, so updateControls has one
    // set of actions to keep up to date. The current folder and the preference are passed as
    // functions, to be asked for when needed instead of being fixed at construction.
    contextMenu_ = new ComVantorel_FerloFolderContextMenu(
        menu, [this] { return folders_.currentFolder(); },
        [this] { return pane_.preferenceValue(ComVantorel_FerloFolderContextMenu::alwaysShowRunPeriodicallyKey).toBool(); },
        this);
    connect(contextMenu_, &ComVantorel_FerloFolderContextMenu::toggleFolderPolling, this,
            [this] { store_.toggleFolderPolling(folders_); });
    connect(folderView_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        // A scroll area reports this position relative to its viewport, not to its frame, so the
        // viewport does the conversion to screen coordinates.
        contextMenu_->menu()->popup(folderView_->viewport()->mapToGlobal(position));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addFolderButton_);
    buttons->addWidget(removeFolderButton_);
    buttons->addStretch();
    folderActionsButton_ = menuButton(menu, tr("Folder Actions"), tr("Folder actions"), column);
    buttons->addWidget(folderActionsButton_);
    folderListHint_ = emptyListHint(folderView_, tr("Add a folder with +"));
    syncButtons_ = new ComVantorel_FerloFolderSyncButtons(folderView_);
    connect(syncButtons_, &ComVantorel_FerloFolderSyncButtons::clicked, this,
            [this](int row) { folders_.showSyncOptions(row); });
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(folderView_);
    layout->addLayout(buttons);
    return column;
}

QWidget* ComVantorel_FerloFoldersTab::makeRuleColumn()
{
    auto* column = new QWidget(this);
    QLayout* searchRow = makeSearchRow(column);

    auto* ruleView = new ComVantorel_FerloFolderTableView(column);
    ruleView->setDropTarget(&ruleDrops_);
    ruleView_ = ruleView;
    ruleView_->setObjectName(QStringLiteral("RuleList"));
    ruleView_->setAccessibleName(tr("Rules of the selected folder"));
    ruleView_->setModel(rules_.model());
    ruleView_->setSelectionModel(rules_.selectionModel());
    ruleView_->setItemDelegate(new ComVantorel_FerloRuleListDelegate(ruleView_));
    ruleView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double-click is left out of the edit triggers because it opens the rule editor, connected
    // below. The name is edited in place with the platform's edit key, with a click on a row that
    // is already selected, or through the Rename action.
    ruleView_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ruleView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    ruleView_->setUniformItemSizes(true);
    ruleView_->setIconSize(QSize(16, 16));
    ruleView_->setSpacing(1);
    ruleView_->installEventFilter(this);
    connect(ruleView_, &QListView::doubleClicked, this, [this] { rules_.editRule(); });

    addRuleButton_ = toolButton(QStringLiteral("list-add"), QStringLiteral("+"), addRuleToolTip(), column);
    removeRuleButton_ = toolButton(QStringLiteral("list-remove"), QStringLiteral("\u2212"), tr("Remove the selected rules"), column);
    editRuleButton_ = toolButton(QStringLiteral("document-edit"), tr("Edit…"), tr("Edit the selected rule"), column);
    connect(addRuleButton_, &QToolButton::clicked, this, &ComVantorel_FerloFoldersTab::addOrDuplicateRule);
    connect(removeRuleButton_, &QToolButton::clicked, this, [this] { rules_.removeRule(); });
    connect(editRuleButton_, &QToolButton::clicked, this, [this] { rules_.editRule(); });
    QMenu* menu = makeRuleMenu();
    // With ActionsContextMenu the view builds its context menu from its own actions. They are the
    // same QAction objects as in the pull-down, so enabling one in updateControls counts in both
    // places. The list is copied at this moment: an action added to the menu later would be
    // missing from the context menu.
    ruleView_->addActions(menu->actions());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addRuleButton_);
    buttons->addWidget(removeRuleButton_);
    buttons->addWidget(editRuleButton_);
    buttons->addStretch();
    previewButton_ = new QPushButton(tr("Rule &Status"), column);
    previewButton_->setToolTip(tr("See which rules match the folder's files and when they were processed."));
    connect(previewButton_, &QPushButton::clicked, this, [this] {
        // Who has found the status needs no more pointing to it.
        pane_.setPreferenceValue(true, ComVantorel_FerloRuleListController::suppressRuleStatusButtonHelpKey);
        if (const auto folder = folders_.currentFolder())
            pane_.showRulePreview(folder);
    });
    // std::exchange sets the flag and returns its old value: the first offer gets false and shows
    // the help, and later ones get true and return.
    connect(&rules_, &ComVantorel_FerloRuleListController::ruleStatusHelpOffered, this, [this] {
        // Once a window: told after every new rule, it would stand in the way.
        if (std::exchange(ruleStatusHelpShown_, true))
            return;
        pane_.showHelpText(ComVantorel_FerloRuleListController::ruleStatusHelpText(), previewButton_,
                           ComVantorel_FerloListsPane::topEdge,
                           ComVantorel_FerloRuleListController::suppressRuleStatusButtonHelpKey);
    });
    buttons->addWidget(previewButton_);
    ruleActionsButton_ = menuButton(menu, tr("Rule Actions"), tr("Rule actions"), column);
    buttons->addWidget(ruleActionsButton_);
    ruleListHint_ = emptyListHint(ruleView_, tr("Import rules or add one with +"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(searchRow);
    layout->addWidget(ruleView_);
    layout->addLayout(buttons);
    return column;
}

QLayout* ComVantorel_FerloFoldersTab::makeFolderOptions()
{
    purgeDupesBox_ = new QCheckBox(tr("Delete &duplicate files"), this);
    purgeDupesBox_->setToolTip(tr("Moves files that are copies of another file in this folder to the Trash."));
    purgePartialDownloadsBox_ = new QCheckBox(tr("Delete &incomplete downloads"), this);
    purgePartialDownloadsBox_->setToolTip(tr("Moves downloads that were abandoned unfinished to the Trash."));
    // Ties a box to one option of the current folder. updateControls afterwards enables or
    // disables the age field to suit; it blocks the boxes' signals while it sets them, so this
    // does not call itself in a circle.
    const auto follow = [this](QCheckBox* box, const QString& key) {
        // `key` is captured by value, because the parameter of `follow` is gone long before the
        // box is toggled.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            if (const auto folder = folders_.currentFolder())
                pane_.setFolderOption(folder, key, on);
            updateControls();
        });
    };
    follow(purgeDupesBox_, ComVantorel_FerloRuleSet::purgeDupesOption);
    follow(purgePartialDownloadsBox_, ComVantorel_FerloRuleSet::purgePartialDownloadsOption);
    partialDownloadAgeField_ = new ComVantorel_FerloUnitField(ComVantorel_FerloUnitField::timeUnits(2, 6),
                                                              tr("Age of incomplete downloads to delete"), this);
    partialDownloadAgeField_->setObjectName(QStringLiteral("PartialDownloadAge"));
    connect(partialDownloadAgeField_, &ComVantorel_FerloUnitField::measurementChanged, this, [this] {
        if (const auto folder = folders_.currentFolder())
            pane_.setPartialDownloadAge(folder, platform::Value(partialDownloadAgeField_->measurement()));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(purgeDupesBox_);
    row->addWidget(purgePartialDownloadsBox_);
    row->addWidget(new QLabel(tr("older than"), this));
    row->addWidget(partialDownloadAgeField_);
    row->addStretch();
    return row;
}

QMenu* ComVantorel_FerloFoldersTab::makeFolderMenu()
{
    // updateControls gives the pause action a tool tip, and a plain QMenu does not show the tool
    // tips of its actions by default.
    auto* menu = new platform::ui::ToolTipMenu(this);
    pauseAction_ = menu->addAction(tr("Pause Rules"), this, [this] { store_.toggleFolderPause(folders_); });
    return menu;
}

QMenu* ComVantorel_FerloFoldersTab::makeRuleMenu()
{
    auto* menu = new QMenu(this);
    editAction_ = menu->addAction(tr("Edit Rule…"), this, [this] { rules_.editRule(); });
    renameAction_ = menu->addAction(tr("Rename Rule"), this, [this] {
        // Only one name can be edited at a time, so with no row or with several rows selected this
        // does nothing. Otherwise it opens the view's editor in the row, which endRuleNameEditing
        // can later close.
        if (const QList<int> rows = rules_.selectedRows(); rows.size() == 1)
            ruleView_->edit(rules_.model()->index(rows.first()));
    });
    duplicateAction_ = menu->addAction(tr("Duplicate Rule"), this, [this] { rules_.duplicateRule(); });
    removeAction_ = menu->addAction(tr("Remove Rule"), this, [this] { rules_.removeRule(); });
    menu->addAction(tr("Copy"), QKeySequence(QKeySequence::Copy), this, [this] { rules_.copy(); });
    menu->addAction(tr("Paste"), QKeySequence(QKeySequence::Paste), this, [this] { rules_.paste(); });
    menu->addSeparator();
    runAction_ = menu->addAction(tr("Run Rules Now"), this, [this] { rules_.runRulesNow(); });
    menu->addSeparator();
    importAction_ = menu->addAction(tr("Import Rules…"), this, &ComVantorel_FerloFoldersTab::chooseImportFile);
    exportAction_ = menu->addAction(tr("Export Rules"), this, &ComVantorel_FerloFoldersTab::chooseExportFile);
    exportAllAction_ = menu->addAction(tr("Export All Rules…"), this, &ComVantorel_FerloFoldersTab::chooseExportDirectory);
    sampleRulesAction_ = menu->addAction(tr("Load Sample Rules"), this, [this] { loadSampleRules(); });
    return menu;
}

// Returns false without a path, without a selected folder or when the import fails. The tests run
// from left to right, so the import is tried only when both the path and the folder are there. On
// success the first row becomes the selection.
bool ComVantorel_FerloFoldersTab::loadSampleRules()
{
    const QString path = ComVantorel_FerloCommon::ferloStockRulesPath();
    const auto folder = folders_.currentFolder();
    if (path.isEmpty() || !folder || !exchange_.importRulesFromFile(path, folder, -1))
        return false;
    rules_.selectVisibleRows({0});
    return true;
}

// Recomputes the state of the controls from the controllers instead of adjusting it step by step,
// so it can be called after any change and more often than needed. It also refreshes the list
// hints.
void ComVantorel_FerloFoldersTab::updateControls()
{
    updateListHints();
    const auto folder = folders_.currentFolder();
    const auto states = rules_.buttonStates();
    removeFolderButton_->setEnabled(folders_.selectedRow() >= 0);
    pauseAction_->setEnabled(folder != nullptr);
    // A folder shown as Downloads gives Pause “Downloads” Rules, or Resume “Downloads” Rules while
    // it is paused. Without a folder the pause action is disabled and keeps its last text, whereas
    // the export action goes back to its general name.
    if (folder) {
        pauseAction_->setText(folder->isPaused() ? tr("Resume \u201c%1\u201d Rules").arg(folder->displayName())
                                                 : tr("Pause \u201c%1\u201d Rules").arg(folder->displayName()));
        pauseAction_->setToolTip(folder->isPaused() ? tr("Resumes rule processing for the selected folder.")
                                                    : tr("Pauses rule processing for the selected folder."));
    }
    exportAction_->setText(folder ? tr("Export \u201c%1\u201d Rules").arg(folder->displayName()) : tr("Export Rules"));
    addRuleButton_->setEnabled(addButtonDuplicates_ ? states.remove : states.add);
    removeRuleButton_->setEnabled(states.remove);
    editRuleButton_->setEnabled(states.edit);
    previewButton_->setEnabled(states.preview);
    duplicateAction_->setEnabled(states.duplicate);
    editAction_->setEnabled(states.edit);
    renameAction_->setEnabled(states.edit);
    removeAction_->setEnabled(states.remove);
    runAction_->setEnabled(states.run);
    exportAction_->setEnabled(states.exportRules);
    importAction_->setEnabled(folder != nullptr);
    sampleRulesAction_->setEnabled(folder != nullptr);
    exportAllAction_->setEnabled(!folders_.folderList().empty());
    searchField_->setEnabled(folder != nullptr);
    searchButton_->setEnabled(folder != nullptr);
    const auto set = rules_.ruleSet();
    // A folder without a loaded rule set counts as having the option off.
    const auto option = [&set](const QString& key) { return set && set->options().value(key).toBool(); };
    // Showing the folder's options must not store them again.
    const QSignalBlocker dupesBlocker(purgeDupesBox_);
    const QSignalBlocker downloadsBlocker(purgePartialDownloadsBox_);
    purgeDupesBox_->setEnabled(folder && !folder->isSmartFolder());
    purgeDupesBox_->setChecked(folder && option(ComVantorel_FerloRuleSet::purgeDupesOption));
    const bool downloads = folder && folder->isBrowserDownloadFolder();
    purgePartialDownloadsBox_->setEnabled(downloads);
    // An option that does not apply to the folder is shown unchecked, even if a value is stored
    // for it. This comes before the age field is enabled, because that line reads the box's new
    // state.
    purgePartialDownloadsBox_->setChecked(downloads && option(ComVantorel_FerloRuleSet::purgePartialDownloadsOption));
    partialDownloadAgeField_->setEnabled(downloads && purgePartialDownloadsBox_->isChecked());
    const auto age = set ? set->options().value(ComVantorel_FerloRuleSet::partialDownloadMaxAgeOption)
                               .as<ComVantorel_PemmetMeasurement>()
                         : nullptr;
    // A folder without a stored age shows the default age. With the field's signals blocked,
    // displaying that default does not write it into the folder; the age is stored only once the
    // field reports a change.
    const QSignalBlocker quiet(partialDownloadAgeField_);
    partialDownloadAgeField_->setMeasurement(
        age ? age : ComVantorel_FerloTrashSettings::defaultMaxTrashFileAge().as<ComVantorel_PemmetMeasurement>());
}

void ComVantorel_FerloFoldersTab::validateAllRules()
{
    rules_.validateAllRules();
    folders_.invalidateAllFolders();
}

void ComVantorel_FerloFoldersTab::endRuleNameEditing()
{
    // The row's open editor (the rules table puts no other widgets in rows).
    QWidget* editor = ruleView_->indexWidget(ruleView_->currentIndex());
    if (!editor)
        return;
    // commitData and closeEditor are protected slots of the view, so they are called by name
    // through the meta-object. The order matters: commitData takes the typed name from the editor
    // into the model, and closeEditor then gets rid of the editor. Closing first would lose the
    // name.
    QMetaObject::invokeMethod(ruleView_, "commitData", Q_ARG(QWidget*, editor));
    // NoHint closes the editor without opening one in the next or previous row.
    QMetaObject::invokeMethod(ruleView_, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    ruleView_->setFocus();
}

void ComVantorel_FerloFoldersTab::revealCurrentFolder()
{
    // Going to the top first and then scrolling only as far as needed leaves the list at its start
    // whenever the selected row fits on the first page. A row further down is brought just into
    // view.
    folderView_->scrollToTop();
    if (const int row = folders_.selectedRow(); row >= 0)
        folderView_->scrollTo(folders_.model()->index(row), QAbstractItemView::EnsureVisible);
}

// Gets events of the search field and both lists before they do. Leaving the search field empty is
// acted on but not swallowed, so the field still handles its loss of focus. A Delete or Backspace
// taken for a list returns true, and the list never sees that key.
bool ComVantorel_FerloFoldersTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchField_ && event->type() == QEvent::FocusOut && searchField_->text().isEmpty()
        && isRuleSearchFieldShown()) {
        // Left empty: it goes, and the rows chosen meanwhile stay chosen.
        const std::vector<ComVantorel_FerloRulePtr> chosen = rules_.selectedRules();
        // The chosen rules are remembered as rules, not as row numbers, and looked up again in the
        // list as it stands once the search is cleared.
        showRuleSearchField(false);
        QList<int> rows;
        const auto& listed = rules_.currentRules();
        for (int row = 0; row < int(listed.size()); ++row)
            if (std::find(chosen.begin(), chosen.end(), listed[size_t(row)]) != chosen.end())
                rows.append(row);
        rules_.selectVisibleRows(rows);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool erase = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
        // The watched object decides what is erased: a Backspace typed in the search field arrives
        // with searchField_ and goes on to the field as ordinary editing.
        if (erase && watched == folderView_) {
            folders_.deleteFolder();
            return true;
        }
        if (erase && watched == ruleView_) {
            rules_.removeRule();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QLayout* ComVantorel_FerloFoldersTab::makeSearchRow(QWidget* column)
{
    searchField_ = new ComVantorel_FerloSearchField(column);
    searchField_->setObjectName(QStringLiteral("RuleSearchField"));
    searchField_->setPlaceholderText(tr("Search rules"));
    searchField_->setAccessibleName(tr("Search rules"));
    searchField_->setMinimumWidth(int(defaultRuleSearchFieldWidth));
    searchField_->installEventFilter(this);
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { rules_.searchRules(text); });
    // The clear button (and Escape) put the field away again.
    connect(searchField_, &ComVantorel_FerloSearchField::searchCancelled, this, [this] { showRuleSearchField(false); });
    // The divider beside the field sets its width; only the room before it may close.
    searchSplitter_ = new QSplitter(Qt::Horizontal, column);
    searchSplitter_->setObjectName(QStringLiteral("RuleSearchSplitter"));
    // The empty widget is the room before the field. It has index 0, the side that may collapse
    // and the only one with a stretch factor, so a wider window adds to this room and not to the
    // field.
    searchSplitter_->addWidget(new QWidget(searchSplitter_));
    searchSplitter_->addWidget(searchField_);
    searchSplitter_->setCollapsible(0, true);
    searchSplitter_->setCollapsible(1, false);
    searchSplitter_->setStretchFactor(0, 1);
    searchButton_ = toolButton(QStringLiteral("edit-find"), tr("Search"), tr("Search rules"), column);
    searchButton_->setObjectName(QStringLiteral("RuleSearchButton"));
    connect(searchButton_, &QToolButton::clicked, this, &ComVantorel_FerloFoldersTab::toggleRuleSearchField);
    const platform::Value stored = pane_.preferenceValue(ruleSearchFieldWidthKey);
    // A stored width below the default is raised to it. Anything that is not a number is ignored,
    // and the member keeps the value it had.
    if (stored.isNumber())
        ruleSearchFieldWidth_ = std::max(defaultRuleSearchFieldWidth, stored.toReal());
    auto* row = new QHBoxLayout;
    row->addWidget(searchSplitter_, 1);
    row->addWidget(searchButton_);
    searchField_->hide();
    searchReveal_ = new ComVantorel_FerloRuleSearchReveal(searchSplitter_, searchField_, searchButton_, this);
    searchReveal_->setMotionSetting(pane_.motionSetting());
    return row;
}

bool ComVantorel_FerloFoldersTab::isRuleSearchFieldShown() const
{
    return searchReveal_->isShown();
}

void ComVantorel_FerloFoldersTab::toggleRuleSearchField()
{
    showRuleSearchField(!isRuleSearchFieldShown());
}

// Limits the kept width to the room in the splitter: with room for 300 and a default below that, a
// kept width of 420 gives 300 and one of 280 stays 280. When the room is no larger than the
// default, the kept width is returned uncut and the splitter has to fit it in.
double ComVantorel_FerloFoldersTab::storedRuleSearchFieldWidth() const
{
    const int room = searchSplitter_->width() - searchSplitter_->handleWidth() - 2;
    return room > defaultRuleSearchFieldWidth ? std::min(ruleSearchFieldWidth_, double(room)) : ruleSearchFieldWidth_;
}

void ComVantorel_FerloFoldersTab::showRuleSearchField(bool show)
{
    // A step under way ends first, so that the width kept is the field's own.
    searchReveal_->finish();
    if (show) {
        if (isRuleSearchFieldShown())
            return;
        searchReveal_->reveal(true, int(storedRuleSearchFieldWidth()), [this] {
            searchField_->setFocus(Qt::OtherFocusReason);
            QWidget::setTabOrder(editRuleButton_, searchField_);
        });
        return;
    }
    // The width is read while the field is still on screen. A hidden or fully squeezed field has
    // no width worth keeping, and this method also runs at each change of folder, when the field
    // is often away.
    if (searchField_->width() > 0 && searchField_->isVisible())
        setRuleSearchFieldWidth(searchField_->width());
    // Emptying the field clears the filter (also one typed while it was away).
    {
        // With the signals blocked, clearing the field does not run the search through
        // textChanged, so the search and the hints are updated explicitly below. That also covers
        // a field that was already empty, for which textChanged would not be emitted.
        const QSignalBlocker quiet(searchField_);
        searchField_->clear();
    }
    rules_.searchRules(QString());
    updateListHints();
    // This test comes only after the clearing, so that a filter is dropped even when the field is
    // not shown.
    if (!isRuleSearchFieldShown())
        return;
    // Hiding a widget takes its focus away, so this is asked beforehand. The focus moves to the
    // search button only if it was in the field; otherwise it stays where the user put it.
    const bool hadFocus = searchField_->hasFocus();
    searchReveal_->reveal(false, searchField_->width(), [this, hadFocus] {
        if (hadFocus)
            searchButton_->setFocus(Qt::OtherFocusReason);
    });
}

// Keeps the width for the next reveal and stores it as a preference. An unchanged width returns
// early, so opening and closing the field does not write the preference each time.
void ComVantorel_FerloFoldersTab::setRuleSearchFieldWidth(double width)
{
    if (width == ruleSearchFieldWidth_)
        return;
    ruleSearchFieldWidth_ = width;
    // The usual width is no setting of the user's.
    pane_.setPreferenceValue(width == defaultRuleSearchFieldWidth ? platform::Value() : platform::Value(width),
                             ruleSearchFieldWidthKey);
}

void ComVantorel_FerloFoldersTab::setAddButtonDuplicates(bool duplicates)
{
    if (duplicates == addButtonDuplicates_)
        return;
    // The mode is changed before updateControls runs, because the condition for enabling the add
    // button depends on it.
    addButtonDuplicates_ = duplicates;
    if (duplicates)
        dressButton(addRuleButton_, QStringLiteral("edit-copy"), QStringLiteral("⧉"), duplicateRuleToolTip());
    else
        dressButton(addRuleButton_, QStringLiteral("list-add"), QStringLiteral("+"), addRuleToolTip());
    updateControls();
}

void ComVantorel_FerloFoldersTab::addOrDuplicateRule()
{
    // The key at the click decides, also when its press went to another window.
    if (addButtonDuplicates_ || QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier))
        rules_.duplicateRule();
    else
        rules_.addRule();
}

// open() shows the panel and returns at once; `chosen` runs later, and only if a path is accepted.
// The panel is returned so that a caller can also react to its being cancelled, as
// chooseReplacementFolder does.
ComVantorel_FerloAddFolderPanel* ComVantorel_FerloFoldersTab::openFolderPanel(const QString& title, const QString& start,
                                                                              std::function<void(const QString&)> chosen)
{
    // The special folders that exist are offered beside the file system's places.
    QList<QUrl> places;
    for (const auto& quick : folders_.quickFolders())
        if (quick->isValid() && !quick->path().isEmpty())
            places.append(QUrl::fromLocalFile(quick->path()));
    auto* panel = new ComVantorel_FerloAddFolderPanel(window(), title, start, places);
    panel->setObjectName(QStringLiteral("AddFolderPanel"));
    connect(panel, &QFileDialog::fileSelected, this, std::move(chosen));
    panel->open();
    return panel;
}

void ComVantorel_FerloFoldersTab::chooseNewFolder()
{
    const auto current = folders_.currentFolder();
    // The panel starts at the current folder's path, but a smart folder's path is not used as a
    // starting place.
    const QString start = current && !current->isSmartFolder() ? current->path() : QString();
    openFolderPanel(tr("Add Folder"), start, [this](const QString& path) {
        platform::Error error;
        if (!folders_.addFolderAtPath(path, &error))
            pane_.showAlert(tr("Ferlo has encountered an error."), error.description);
        folderView_->scrollTo(folders_.model()->index(folders_.selectedRow()));
    });
}

// Asks whether to pick another folder for one that is missing. The answer may come much later: if
// the folder is gone by then, nothing happens. Cancel deactivates the rules only while the folder
// is still the current one, because rules_ works on the folder it has loaded and would otherwise
// switch off another folder's rules.
void ComVantorel_FerloFoldersTab::offerReplacement(const ComVantorel_FerloFolder::Ptr& folder)
{
    offeredFolder_.reset();
    const std::weak_ptr<ComVantorel_FerloFolder> weak = folder;
    pane_.askUser(missingFolderTitle(), missingFolderText(), tr("Select"), tr("Cancel"), [this, weak](bool select) {
        const auto missing = weak.lock();
        if (!missing)
            return;
        if (select)
            chooseReplacementFolder(missing);
        else if (missing == folders_.currentFolder())
            rules_.deactivateAllRules();
    });
}

void ComVantorel_FerloFoldersTab::chooseReplacementFolder(const ComVantorel_FerloFolder::Ptr& folder)
{
    const std::weak_ptr<ComVantorel_FerloFolder> weak = folder;
    // The same panel as the add button's: a saved search may take the place
    // of a folder, an application bundle may not. It opens where the missing
    // folder was, as far as that still exists.
    const QString start = folder->isSmartFolder() ? QString() : folder->path();
    ComVantorel_FerloAddFolderPanel* panel = openFolderPanel(tr("Select Folder"), start, [this, weak](const QString& path) {
        platform::Error error;
        // A failure that sets no error stays silent here, unlike in chooseNewFolder, where any
        // failure brings up the alert.
        if (const auto missing = weak.lock(); missing && !folders_.replaceFolder(missing, path, &error) && error.isSet())
            pane_.showAlert(tr("Ferlo has encountered an error."), error.description);
        folderView_->scrollTo(folders_.model()->index(folders_.selectedRow()));
    });
    connect(panel, &QFileDialog::rejected, this, [this] { folders_.setCurrentFolder(folders_.currentFolder()); });
}

void ComVantorel_FerloFoldersTab::chooseImportFile()
{
    const auto folder = folders_.currentFolder();
    if (!folder)
        return;
    // The import goes to the folder that was current when the dialog opened, even if the selection
    // has changed since. The weak pointer does not keep that folder alive while the dialog waits.
    const std::weak_ptr<ComVantorel_FerloFolder> target = folder;
    QFileDialog* dialog = fileDialog(window(), tr("Import Rules"), QFileDialog::ExistingFile, this,
                                     [this, target](const QString& path) {
                                         exchange_.importRulesFromFile(path, target.lock(), -1);
                                     });
    dialog->setNameFilter(tr("Rules files (*.ferlorules)"));
    dialog->selectFile(folder->displayName() + QLatin1Char('.') + ComVantorel_FerloRulesFile::fileExtension);
    dialog->open();
}

void ComVantorel_FerloFoldersTab::chooseExportFile()
{
    const auto folder = folders_.currentFolder();
    if (!folder)
        return;
    const std::weak_ptr<ComVantorel_FerloFolder> source = folder;
    // AnyFile lets the user type the name of a file that does not exist yet, which an export
    // normally needs.
    QFileDialog* dialog = fileDialog(window(), tr("Export"), QFileDialog::AnyFile, this, [this, source](const QString& path) {
        exchange_.exportRulesOfFolder(source.lock(), path);
        ruleView_->setFocus();
    });
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(ComVantorel_FerloRuleExchange::exportFileName(*folder, {folder}));
    dialog->open();
}

void ComVantorel_FerloFoldersTab::chooseExportDirectory()
{
    QFileDialog* dialog = fileDialog(window(), tr("Export All"), QFileDialog::Directory, this, [this](const QString& directory) {
        // The folder list is read when the directory is chosen, not when the dialog opens, so
        // folders added or removed in between are taken into account.
        exchange_.exportAllRules(folders_.folderList(), directory);
        ruleView_->setFocus();
    });
    dialog->setObjectName(QStringLiteral("ExportAllDialog"));
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, tr("Save"));
    dialog->setLabelText(QFileDialog::FileName, tr("Save To:"));
    // The dialog has no message line of its own: the explanation goes above its contents.
    auto* message = new QLabel(exportAllMessage(), dialog);
    message->setObjectName(QStringLiteral("ExportAllMessage"));
    message->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        // Everything the grid holds moves one row down under the message.
        QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
        // takeAt(0) removes an item without deleting it, and the remaining ones close up, so index
        // 0 is right until the grid is empty. The position must be read before the item is taken.
        // Until addItem hands them back, nothing but this list holds the items.
        while (grid->count() > 0) {
            int row = 0, col = 0, rows = 0, cols = 0;
            grid->getItemPosition(0, &row, &col, &rows, &cols);
            items.append({grid->takeAt(0), row, col, rows, cols});
        }
        grid->addWidget(message, 0, 0, 1, -1);
        // Spans stay as they were and only the row changes: an item at row 0, column 1 spanning 1
        // by 2 goes to row 1, column 1 with the same span. Row 0 is left to the message, whose
        // column span of -1 reaches to the right edge.
        for (const auto& [item, row, col, rows, cols] : items)
            grid->addItem(item, row + 1, col, rows, cols);
    } else {
        dialog->setToolTip(exportAllMessage());
    }
    dialog->open();
}

// ---- What the rule sync asks of the window ----------------------------------------

bool ComVantorel_FerloFoldersTab::isRenamingRule() const
{
    // An open name editor is the only widget a rule row can hold, so finding one at the current
    // index means that a rename is under way. endRuleNameEditing relies on the same test.
    return ruleView_ && ruleView_->indexWidget(ruleView_->currentIndex());
}

QString ComVantorel_FerloFoldersTab::editedRuleIdentifier() const
{
    return rules_.pane()->editedRuleIdentifier();
}

void ComVantorel_FerloFoldersTab::cancelRuleEditor()
{
    rules_.pane()->cancelRuleEditor();
}

void ComVantorel_FerloFoldersTab::saveSettingsNow()
{
    rules_.pane()->syncSettings();
}

// Loads the rules again if `folder` is the one on show and otherwise leaves the list alone.
// Folders are compared with isEqual, so a different object for the same folder also counts.
// `folder` must not be null, as it is dereferenced.
void ComVantorel_FerloFoldersTab::reloadShownRules(const FolderPtr& folder)
{
    const FolderPtr shown = rules_.currentFolder();
    if (!shown || !shown->isEqual(*folder))
        return;
    // The selection is carried over by identifier, because loading may put new rule objects in the
    // list. If the rules at rows 1 and 3 were selected and afterwards the first is at row 0 and
    // the other is gone, just row 0 is selected.
    QSet<QString> selected;
    for (const auto& rule : rules_.selectedRules())
        selected.insert(rule->identifierString());
    rules_.loadRules(folder);
    QList<int> rows;
    const auto& listed = rules_.currentRules();
    for (int row = 0; row < int(listed.size()); ++row)
        if (selected.contains(listed[row]->identifierString()))
            rows.append(row);
    rules_.selectVisibleRows(rows);
}
