/*
 * Runs the rule editor sheet from opening to closing. runForWindow() copies the rule, builds the
 * sheet and its rows from that working copy and keeps a baseline. From then on the rows hold the
 * edit, and updateRuleFromUI() writes them back into the working copy when OK, Cancel, the preview
 * or the custom tokens need the rule. OK and both ways of cancelling finish in endSheet(), which
 * clears the state of the opening before the handler gets the result. A set sheet_ means that a
 * sheet is open, and questions to the user are answered through callbacks.
 */
#include "pane/editor/RuleController.h"

#include "model/actions/Action.h"
#include "model/files/Common.h"
#include "model/filesui/HelpBook.h"
#include "model/filesui/ImageReference.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleSchema.h"
#include "pane/editor/FaithfulRuleCopy.h"
#include "pane/editor/FileDropView.h"
#include "pane/editor/GuardedWork.h"
#include "pane/editor/OwnFolderTransfer.h"
#include "pane/editor/RuleNoteEditor.h"
#include "pane/editor/SampleFileScope.h"
#include "pane/editor/preview/SheetPreview.h"
#include "pane/editor/RuleRowController.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/RowMoveCheck.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/SheetCustomTokens.h"
#include "pane/editor/SheetFolderRelocation.h"
#include "pane/editor/SheetPickerLists.h"
#include "pane/editor/SheetQuestions.h"
#include "pane/editor/SheetReferencedLists.h"
#include "pane/editor/SheetRows.h"
#include "model/rules/RuleSet.h"
#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TiledView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>


namespace {

using RuleRow = ComVantorel_FerloRuleRowController;
using platform::ui::TiledLocation;
using platform::ui::TiledView;
using platform::ui::TiledViewItem;

// The macro only marks the text for the translation tools; confirmRuleSheet() looks it up with
// tr() when the alert is shown. The context given here therefore has to stay the controller's
// class name.
const char* const conditionAlertText = QT_TRANSLATE_NOOP("ComVantorel_FerloRuleController",
    "At least one of the conditions has an empty field. Please fill in the field or remove the condition.");
const char* const actionAlertText = QT_TRANSLATE_NOOP("ComVantorel_FerloRuleController",
    "At least one of the actions has an empty field or an error. Please fill in the field, correct the error or remove "
    "the action.");

} // namespace

// Sets up what lasts longer than one sheet: the pickers, their shared cache, the questions and the
// custom tokens. What belongs to a single opening is set in runForWindow() and cleared in
// endSheet().
ComVantorel_FerloRuleController::ComVantorel_FerloRuleController(QObject* parent)
    : QObject(parent), questions_(new ComVantorel_FerloSheetQuestions(this)),
      lists_(std::make_unique<ComVantorel_FerloSheetPickerLists>()), beep_([] { QApplication::beep(); }),
      pickerCache_(std::make_shared<ComVantorel_FerloSpotlightKindPicker::Cache>())
{
    pickers_.kindPicker = new ComVantorel_FerloSpotlightKindPicker(pickerCache_, this);
    pickers_.attributePicker = new ComVantorel_FerloSpotlightAttributeController(pickerCache_, this);
    // A helper that is not running is started by the launcher the pane sets;
    // without one the server pop-up says that it cannot be reached.
    pickers_.helper = &ComVantorel_FerloCommon::helperProxy;
    // This can be called when no sheet is open or the controller is gone, hence the QPointer and
    // the test of sheet_.
    pickers_.folderRelocated = [self = QPointer<ComVantorel_FerloRuleController>(this)](
                                   const QString& oldPath, const QString& newPath,
                                   ComVantorel_FerloFolderRelocation::Scope scope) {
        if (self && self->sheet_)
            ComVantorel_FerloSheetFolderRelocation::relocate(ComVantorel_FerloSheetRows(*self->sheet_).actions(),
                                                             oldPath, newPath, scope);
    };
    buildScriptTokens();
}

// The custom tokens reach the controller through three callbacks: one lists the token rows, one
// gives the working copy, and one brings that copy up to date from the rows. Each tests the
// QPointer first, so after the controller's end they give an empty answer or do nothing.
void ComVantorel_FerloRuleController::buildScriptTokens()
{
    const QPointer<ComVantorel_FerloRuleController> self(this);
    tokens_ = new ComVantorel_FerloSheetCustomTokens(
        [self] { return self ? self->tokenRows() : QList<RuleRow*>(); },
        [self] { return self ? self->rule_ : ComVantorel_FerloRulePtr(); },
        [self] {
            if (self && self->rule_)
                self->updateRuleFromUI(*self->rule_);
        },
        pickerCache_, this);
    tokens_->fill(pickers_);
    pickers_.customTokenHost = [self](const ComVantorel_FerloCriteriaValueState& state) {
        return self ? self->customTokenHost(state) : nullptr;
    };
}

// The sheet is created with the window as its parent, so it has to be deleted here. The note
// editor was opened over the sheet and goes first. The handler is not called: an edit still open
// at this point is dropped.
ComVantorel_FerloRuleController::~ComVantorel_FerloRuleController()
{
    noteEditor_.reset();
    delete sheet_.data();
}

void ComVantorel_FerloRuleController::setAlertService(platform::ui::AlertService* alerts)
{
    questions_->setAlertService(alerts);
}

void ComVantorel_FerloRuleController::setMotionSetting(const platform::ui::MotionSetting* setting)
{
    motion_ = setting;
}

platform::ui::AlertService& ComVantorel_FerloRuleController::alerts() const
{
    return questions_->alerts();
}

platform::ui::AlertService* ComVantorel_FerloRuleController::alertService() const
{
    return &alerts();
}

const ComVantorel_FerloRuleSchema& ComVantorel_FerloRuleController::schema() const
{
    return schema_ ? *schema_ : ComVantorel_FerloRuleSchema::schema();
}

QDialog* ComVantorel_FerloRuleController::sheet() const
{
    return sheet_;
}

QWidget* ComVantorel_FerloRuleController::sheetWindow() const
{
    return sheet_;
}

// Starts from the lasting pickers_ and adds what depends on the current opening, so the result is
// a snapshot and should be fetched anew rather than kept. The watched path is set only for a
// folder that is not abstract, and a folder that no longer exists counts as not smart.
ComVantorel_FerloPickerContext ComVantorel_FerloRuleController::pickerContext() const
{
    ComVantorel_FerloPickerContext context = pickers_;
    context.window = sheet_;
    if (const ComVantorel_FerloFolder::Ptr folder = currentFolder(); folder && !folder->isAbstractFolder())
        context.watchedFolderPath = folder->path();
    context.schema = &schema();
    context.alerts = &alerts();
    context.motion = motion_;
    context.tokenNotifier = customTokenNotifier();
    const ComVantorel_FerloFolder::Ptr folder = folder_.lock();
    context.inSmartFolder = folder && folder->isSmartFolder();
    return context;
}

// Returns without calling the handler when there is no rule, when a sheet is already open, or when
// the rule is kept as stored. The order of the steps matters: the working copy comes before the
// lists and the sheet that are filled from it, the sheet before its rows, and the rows before the
// baseline that is read back from them.
void ComVantorel_FerloRuleController::runForWindow(QWidget* window, const ComVantorel_FerloFolder::Ptr& folder,
                                                   const ComVantorel_FerloRulePtr& rule, Handler handler)
{
    if (!rule || sheet_)
        return;
    // Its rows would come up empty, and OK would put them in its place.
    if (rule->isKeptAsStored()) {
        alerts().ask(window,
                     {tr("This rule cannot be edited"),
                      tr("It holds something this version cannot read, so it is kept exactly as it was stored: %1")
                          .arg(rule->invalidReason()),
                      {tr("OK")}},
                     [](int) {});
        return;
    }
    questions_->newOpening();
    original_ = rule;
    originalRuleIdentifier_ = rule->identifierString();
    // The rows are written back into this copy and not into `rule`, so a cancelled edit only has
    // to be dropped.
    rule_ = ComVantorel_FerloFaithfulRuleCopy::of(rule);
    lists_->open(pickers_, folder, *rule_, schema());
    folder_ = folder;
    handler_ = std::move(handler);
    buildSheet(window, folder);
    tokens_->open(sheet_);
    loadRows();
    // What Cancel compares with: the rule as the rows give it back before
    // any edit. The pane's rule is never touched for that.
    updateRuleFromUI(*rule_);
    // A rule without conditions, for example, is given a blank row by loadRows(). That row is
    // already accounted for in the baseline, so closing the untouched sheet does not count it as
    // an edit.
    baseline_ = ComVantorel_FerloFaithfulRuleCopy::of(rule_);
    // The sheet follows its rows from now on; while they were made, once was enough.
    for (TiledView* view : {sheet_->conditionView(), sheet_->actionView()})
        connect(view, &TiledView::retiled, sheet_, &ComVantorel_FerloRuleSheet::fitToContent);
    sheet_->fitToContent();
    sheet_->open();
    sheet_->nameField()->setFocus(Qt::OtherFocusReason);
    // Every row exists now: whoever listens takes in the rule's tokens.
    tokens_->notifier()->postAdded({});
    if (!rule->note().isEmpty())
        showNoteHelp();
}

// Fills the sheet from the working copy and connects its signals, but adds no rows; the veto and
// the move handlers are in place before loadRows() does that. Slots that run editing code are
// wrapped in ferloGuardedWork() because the event loop calls them.
void ComVantorel_FerloRuleController::buildSheet(QWidget* window, const ComVantorel_FerloFolder::Ptr& folder)
{
    sheet_ = new ComVantorel_FerloRuleSheet(window);
    ComVantorel_FerloRuleSheet* sheet = sheet_;
    if (folder) {
        sheet->folderLabel()->setText(folder->displayName());
        sheet->folderLabel()->setToolTip(folder->displayPath());
        const int side = sheet->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, sheet);
        QIcon icon = ferloIconForImageReference(folder->icon());
        if (icon.isNull())
            icon = sheet->style()->standardIcon(QStyle::SP_DirIcon);
        sheet->folderIcon()->setPixmap(icon.pixmap(side, side));
        sheet->folderIcon()->setToolTip(folder->displayPath());
        sheet->folderIcon()->setAccessibleName(folder->displayName());
    }
    sheet->nameField()->setText(rule_->name());
    // findData() gives -1 for a type that the pop-up does not list. The first entry is selected
    // then, and its type is what updateRuleFromUI() reads back.
    const int type = sheet->operatorPopUp()->findData(qulonglong(rule_->predicateType()));
    sheet->operatorPopUp()->setCurrentIndex(qMax(0, type));
    sheet->setNoteHighlighted(!rule_->note().trimmed().isEmpty());

    connect(sheet, &ComVantorel_FerloRuleSheet::okRequested, this,
            [this] { ferloGuardedWork("OK", [this] { confirmRuleSheet(); }); });
    connect(sheet, &ComVantorel_FerloRuleSheet::cancelRequested, this,
            [this] { ferloGuardedWork("Cancel", [this] { askToCancelRuleSheet(); }); });
    connect(sheet->noteButton(), &QToolButton::clicked, this, [this] { ferloGuardedWork("note", [this] { showNote(); }); });
    connect(sheet->helpButton(), &QPushButton::clicked, this, [] { openHelpAnchor(QStringLiteral("RuleRef")); });
    connect(sheet->operatorPopUp(), &QComboBox::currentIndexChanged, this, [this] {
        // endSheet() resets preview_ one turn of the event loop before the sheet is deleted, so a
        // signal from the sheet may still arrive when there is no preview.
        if (preview_)
            preview_->ruleWasEdited();
    });
    buildPreview(folder);

    for (TiledView* view : {sheet->conditionView(), sheet->actionView()}) {
        const bool conditions = view == sheet->conditionView();
        view->setMotionSetting(motion_);
        // A returned text refuses the move and is what the user reads in the alert below; no value
        // lets the row go.
        view->setMoveVeto([view, conditions](TiledViewItem* item, TiledLocation, TiledLocation to) {
            return ComVantorel_FerloRowMoveCheck::refusal(*view, conditions, item, to);
        });
        connect(view, &TiledView::moveRefused, this, [this, conditions](TiledViewItem*, const QString& reason) {
            alerts().ask(sheet_, {conditions ? tr("Cannot Move Condition") : tr("Cannot Move Action"), reason,
                                  {tr("OK")}},
                         [](int) {});
        });
        // A moved condition may have a new parent group, so the criteria are reclaimed before the
        // preview evaluates them again. Moving an action needs neither step.
        connect(view, &TiledView::itemMoved, this, [this, view] {
            ferloGuardedWork("move", [this, view] {
                if (view != sheet_->conditionView())
                    return;
                reclaimCriteria();
                if (preview_)
                    preview_->evaluator().updatePreview();
            });
        });
    }
}

// The controller passes itself to the preview as its host: the preview gets its rule and condition
// copies through the preview...() methods below. It must not outlive the opening, so endSheet()
// resets it.
void ComVantorel_FerloRuleController::buildPreview(const ComVantorel_FerloFolder::Ptr& folder)
{
    const auto admits = [](const ComVantorel_FerloFolder& scope, const QStringList& contents, const QString& path) {
        return ComVantorel_FerloSampleFileScope::admits(scope, contents, path);
    };
    preview_ = std::make_unique<ComVantorel_FerloSheetPreview>(*this, schema(), admits);
    preview_->setFolder(folder);
    sheet_->setPreviewBar(preview_->statusBar());
    // Any file may be dropped: one outside the folder is explained, not
    // silently refused.
    auto* drop = new ComVantorel_FerloFileDropView;
    drop->setObjectName(QStringLiteral("previewDrop"));
    drop->overlay(sheet_->scrollArea());
    drop->setAcceptBlock([](const QString& path) { return !path.isEmpty(); });
    drop->setCompletionBlock([this](const QString& path) {
        ferloGuardedWork("preview drop", [&] {
            if (preview_)
                preview_->previewFile(path);
        });
    });
}

ComVantorel_FerloRulePtr ComVantorel_FerloRuleController::previewRuleCopy()
{
    if (!rule_ || !sheet_)
        return nullptr;
    // The rows go into the working copy, as OK would write them; the
    // evaluation gets a copy that shares no object with it.
    updateRuleFromUI(*rule_);
    return ComVantorel_FerloFaithfulRuleCopy::of(rule_);
}

bool ComVantorel_FerloRuleController::previewIsInDrag() const
{
    return sheet_ && (sheet_->conditionView()->isInDragSession() || sheet_->actionView()->isInDragSession());
}

QList<ComVantorel_FerloSheetPreviewHost::ConditionRow> ComVantorel_FerloRuleController::previewConditionRows() const
{
    return sheet_ ? ComVantorel_FerloSheetRows(*sheet_).previewRows() : QList<ConditionRow>();
}

// Gives one entry for each tested condition, in the order of testedConditions(), with null kept
// where a row built no predicate, so that callers can match entries to rows by position.
QList<platform::PredicatePtr> ComVantorel_FerloRuleController::previewConditionCopies()
{
    if (!rule_ || !sheet_)
        return {};
    // All copied through one archive, as previewRuleCopy() copies the rule:
    // a condition stays tied to the custom token another one captures.
    QList<platform::PredicatePtr> copies = ComVantorel_FerloSheetRows(*sheet_).testedConditions();
    platform::Array tested;
    for (const platform::PredicatePtr& built : copies)
        if (built)
            tested.append(platform::Value(platform::ObjectPtr(built)));
    // The conditions go into a copy of the rule, so setCriteria() does not replace those of the
    // working copy.
    auto holder = std::static_pointer_cast<ComVantorel_FerloRule>(rule_->copy());
    holder->setCriteria(tested);
    const platform::Array copied = ComVantorel_FerloFaithfulRuleCopy::of(holder)->criteria();
    qsizetype next = 0;
    // Null entries were left out of the archive, so `next` advances only for the others. From [A,
    // null, B] the archive holds [A, B], and the result is [copy of A, null, copy of B].
    for (platform::PredicatePtr& copy : copies)
        if (copy)
            copy = next < copied.count() ? copied.at(next++).as<platform::Predicate>() : nullptr;
    return copies;
}

// Fills both lists from the working copy. An empty list gets one blank row, because new rows are
// added after an existing one.
void ComVantorel_FerloRuleController::loadRows()
{
    TiledView* conditions = sheet_->conditionView();
    TiledView* actions = sheet_->actionView();
    // Rows made for opening appear at once; only the user's additions grow.
    platform::ui::MotionSetting still;
    // The views are given the address of this local object, so both must be set back to motion_
    // before the method returns.
    still.setReduced(true);
    conditions->setMotionSetting(&still);
    actions->setMotionSetting(&still);
    // With tiling suspended the lists are laid out once, when all rows are in, and not again for
    // each added row.
    conditions->setTilingSuspended(true);
    actions->setTilingSuspended(true);
    // One level more than groups may be nested, which leaves room for the conditions inside the
    // deepest group.
    conditions->setMaximumNestingLevel(ComVantorel_FerloCriteriaController::maxGroupNestingLevel + 1);
    for (const platform::PredicatePtr& predicate : rule_->criteriaList())
        conditions->addItem(RuleRow::makeConditionRow(
            ComVantorel_FerloCriteriaController::controllerForCriteria(predicate, schema()), *this));
    if (conditions->items().isEmpty())
        conditions->addItem(
            RuleRow::makeConditionRow(ComVantorel_FerloCriteriaController::controllerForCriteria(nullptr, schema()), *this));
    for (const ComVantorel_FerloRule::ActionPtr& action : rule_->actionList())
        actions->addItem(makeActionRow(action));
    if (actions->items().isEmpty())
        actions->addItem(makeActionRow(nullptr));
    // Both calls look at the finished lists, so they come after the last row has been added and
    // before tiling resumes.
    reclaimCriteria();
    updateActions();
    conditions->setTilingSuspended(false);
    actions->setTilingSuspended(false);
    conditions->setMotionSetting(motion_);
    actions->setMotionSetting(motion_);
}

// Overwrites the name, type, conditions and actions of `target` with what the sheet shows, and
// does nothing without a sheet. The note is written only once the note editor exists; until then
// the one in `target` stands. The method is const for the controller, yet it changes the working
// copy when that is the target.
void ComVantorel_FerloRuleController::updateRuleFromUI(ComVantorel_FerloRule& target) const
{
    if (!sheet_)
        return;
    // Compared by address and not by content: an equal copy of the rule is still not the working
    // copy.
    const bool workingCopy = &target == rule_.get();
    target.setName(sheet_->nameField()->text());
    if (noteEditor_) {
        const QString note = noteEditor_->text();
        // A note of blanks alone is stored as no note, while any other text keeps its outer
        // spaces: "   " becomes empty and " a " stays as it is.
        target.setNote(note.trimmed().isEmpty() ? QString() : note);
    }
    target.setPredicateType(sheet_->operatorPopUp()->currentData().toULongLong());
    const ComVantorel_FerloSheetRows rows(*sheet_);
    target.setCriteria(rows.criteria(workingCopy));
    target.setActions(rows.actionValues(workingCopy));
    // These two steps concern the rule with its new conditions and actions, so they have to follow
    // the setters.
    target.invalidate();
    target.fixCustomMatchTokens();
}

// This is more than a test: it first writes the rows into the working copy. Since contents are
// compared, a change that the user has undone by hand does not count. It needs rule_ and
// baseline_, so it may be called only while a sheet is open.
bool ComVantorel_FerloRuleController::isChanged() const
{
    updateRuleFromUI(*rule_);
    return !rule_->isEqual(*baseline_);
}

// Goes through OK in stages: finish open edits, collect the problems, write the rows into the
// working copy, and ask about transfers into the watched folder. Each stage can stop the process
// and leave the sheet open for further editing.
void ComVantorel_FerloRuleController::confirmRuleSheet()
{
    if (!sheet_ || questions_->isAsking())
        return;
    // Enter typed in an open editor, or a click on OK while one fades out:
    // the edit reaches its row before the rows are read.
    sheet_->endOpenEditors();
    if (noteEditor_)
        noteEditor_->close();
    for (TiledView* view : {sheet_->conditionView(), sheet_->actionView()})
        ComVantorel_FerloSheetRows::walk(view->items(), [](RuleRow* row) { row->hideOptions(); });
    // Problems are gathered first and handed over together, so the user learns of empty
    // conditions, faulty actions and undefined tokens from a single click on OK.
    QStringList problems;
    for (TiledView* view : {sheet_->conditionView(), sheet_->actionView()})
        if (ComVantorel_FerloSheetRows::hasInvalidRow(*view))
            problems.append(view == sheet_->conditionView() ? tr(conditionAlertText) : tr(actionAlertText));
    // However a capture went (a reset the question never saw, a script
    // switched away, a rule stored so), a pattern naming it is not saved.
    if (const QString undefined = undefinedTokensProblem(); !undefined.isEmpty())
        problems.append(undefined);
    if (!problems.isEmpty()) {
        questions_->alertInTurn(sheet_, problems);
        return;
    }
    updateRuleFromUI(*rule_);
    const ComVantorel_FerloFolder::Ptr folder = currentFolder();
    const QString ownFolder = ComVantorel_FerloOwnFolderTransfer::warning(*rule_, folder.get());
    if (ownFolder.isEmpty()) {
        endSheet(QDialog::Accepted);
        return;
    }
    // Button 1 is the second label, "Save Anyway"; any other answer keeps the sheet open. The
    // working copy already holds the rows by then, which does not matter, since the next OK or
    // Cancel writes them again.
    ask(tr("Files Would Stay Where They Are"), ownFolder, {tr("Change Destination"), tr("Save Anyway")},
        [this](int button) {
            if (button == 1)
                endSheet(QDialog::Accepted);
        });
}

void ComVantorel_FerloRuleController::askToCancelRuleSheet()
{
    if (!sheet_ || questions_->isAsking())
        return;
    if (!isChanged()) {
        endSheet(QDialog::Rejected);
        return;
    }
    // The discarding button comes first here, so 0 closes the sheet and any other answer returns
    // to the edit.
    ask(tr("Are you sure you want to cancel editing this rule?"), tr("Any changes to this rule will be lost."),
        {tr("Discard Changes"), tr("Continue Editing")}, [this](int button) {
            if (button == 0)
                endSheet(QDialog::Rejected);
        });
}

void ComVantorel_FerloRuleController::cancelRuleSheet()
{
    // The user already chose to drop the edit; a question now would let OK
    // overwrite the rules that replaced this one.
    if (sheet_)
        endSheet(QDialog::Rejected);
}

// Moves the handler, the rule and the sheet into locals and clears the members before anything is
// called. The handler therefore finds a controller that is ready for another runForWindow(), which
// refuses to start while sheet_ is set. With any code but Accepted the handler is left empty and
// is not called.
void ComVantorel_FerloRuleController::endSheet(int code)
{
    const Handler handler = code == QDialog::Accepted ? handler_ : Handler();
    const ComVantorel_FerloRulePtr edited = rule_;
    QPointer<ComVantorel_FerloRuleSheet> sheet = sheet_;
    sheet_ = nullptr;
    // The note editor and the preview go while the sheet they work on still exists.
    noteEditor_.reset();
    preview_.reset();
    lists_->close();
    questions_->newOpening();
    original_.reset();
    rule_.reset();
    baseline_.reset();
    handler_ = nullptr;
    originalRuleIdentifier_.clear();
    folder_.reset();
    if (sheet) {
        sheet->finish(code);
        // On the next turn, not inside the click that ended it; a timer
        // rather than deleteLater, so that callers turning the event loop
        // by hand see it go too.
        QTimer::singleShot(0, qApp, [sheet] { delete sheet.data(); });
    }
    // A cancelled copy is validated too; an accepted one reaches the handler already validated.
    if (edited)
        edited->validate();
    // An exception in the handler is logged and ends here, so the recent folders below are still
    // saved.
    if (handler)
        ferloGuardedWork("handing the rule over", [&] { handler(edited); });
    // Only an edit the user kept makes its folders recent.
    if (code == QDialog::Accepted && pickers_.recentFolders)
        ComVantorel_FerloSheetReferencedLists::saveRecentFolders(
            pickers_.recentFolders->items, ComVantorel_FerloFolderPopUpController::recentFolderLimit);
}

void ComVantorel_FerloRuleController::ask(const QString& title, const QString& text, const QStringList& buttons,
                                          std::function<void(int)> answer)
{
    questions_->ask(sheet_, title, text, buttons, std::move(answer));
}

// The note editor is made on first use and kept until the sheet ends. Its first opening starts
// from the rule's note, later ones from the editor's own text, because the working copy gets that
// text only through updateRuleFromUI().
void ComVantorel_FerloRuleController::showNote()
{
    if (!sheet_)
        return;
    const bool first = !noteEditor_;
    if (first) {
        noteEditor_ = std::make_unique<ComVantorel_FerloRuleNoteEditor>();
        noteEditor_->setMotionSetting(motion_);
    }
    if (noteEditor_->isOpen())
        return;
    QToolButton* button = sheet_->noteButton();
    const QString start = first ? rule_->note() : noteEditor_->text();
    QPointer<ComVantorel_FerloRuleController> self = this;
    // The callback only updates the highlight of the note button; it stores no text.
    noteEditor_->runForWindow(sheet_, {}, start, button,
                              [self](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                                  if (!self || !self->sheet_)
                                      return;
                                  self->sheet_->setNoteHighlighted(!value.toString().trimmed().isEmpty());
                              });
    if (noteEditor_->popover())
        noteEditor_->popover()->setAccessibleName(tr("Rule note"));
}

// ---- Rows ----------------------------------------------------------------------------

RuleRow* ComVantorel_FerloRuleController::addCondition(RuleRow& after, bool group)
{
    if (!sheet_ || !after.isCondition())
        return nullptr;
    ComVantorel_FerloCriteriaController::Ptr criteria
        = group ? std::make_unique<ComVantorel_FerloCompoundCriteriaController>(schema())
                : ComVantorel_FerloCriteriaController::controllerForCriteria(nullptr, schema());
    RuleRow* row = RuleRow::makeConditionRow(std::move(criteria), *this);
    TiledView* view = sheet_->conditionView();
    // A group takes the new row as its first child, and a plain condition gets it as its next
    // sibling. With `after` at index 2, the row goes to index 3 under the same parent, or in the
    // top-level list when there is no parent.
    const bool inside = after.canHaveSubitems();
    TiledViewItem* parent = inside ? &after : after.parentItem();
    const int index = inside ? 0 : (parent ? parent->indexOfSubitem(&after) : int(view->items().indexOf(&after))) + 1;
    // A row that the view did not take still belongs to this method and has to be deleted here.
    if (!view->insertItem(row, parent, index)) {
        delete row;
        alerts().ask(sheet_, {tr("Internal Error"), tr("Could not add row. Button should have been disabled"), {tr("OK")}},
                     [](int) {});
        // As after any attempt to add: the evaluation waits for the edit to settle.
        if (preview_)
            preview_->ruleWasEdited();
        return nullptr;
    }
    // The criteria are put in order first, because rowWasEdited() then refreshes the group
    // summaries from them.
    reclaimCriteria();
    rowWasEdited(*row);
    return row;
}

void ComVantorel_FerloRuleController::addRowAfter(RuleRow& row, bool group)
{
    ferloGuardedWork("adding a row", [&] {
        if (!sheet_)
            return;
        if (row.isCondition()) {
            addCondition(row, group);
            return;
        }
        // Actions form a flat list, so the new row goes to the top level directly after `row`;
        // `group` matters for conditions only.
        TiledView* view = sheet_->actionView();
        RuleRow* added = makeActionRow(nullptr);
        if (!view->insertItem(added, nullptr, int(view->items().indexOf(&row)) + 1)) {
            delete added;
            alerts().ask(sheet_, {tr("Internal Error"), tr("Could not add row."), {tr("OK")}}, [](int) {});
            return;
        }
        updateActions();
    });
}

void ComVantorel_FerloRuleController::removeRow(RuleRow& row)
{
    ferloGuardedWork("removing a row", [&] {
        if (!sheet_ || questions_->isAsking())
            return;
        if (row.isLastItem()) {
            beep_();
            return;
        }
        const bool condition = row.isCondition();
        // The row may be gone by the time the question is answered; the QPointer then turns the
        // removal into nothing.
        QPointer<RuleRow> target = &row;
        const TokenLossTexts texts
            = condition ? TokenLossTexts{tr("Delete Condition"),
                                         tr("This condition contains a custom token that is being used by some "
                                            "actions. Deleting will remove it from the patterns where it is used."),
                                         tr("This condition contains tokens that are being used by some actions. "
                                            "Deleting will remove them from the patterns where they are used.")}
                        : TokenLossTexts{tr("Delete Action"),
                                         tr("This action contains a custom token that is being used by other "
                                            "actions. Deleting will remove it from the patterns where it is used."),
                                         tr("This action contains tokens that are being used by other actions. "
                                            "Deleting will remove them from the patterns where they are used.")};
        askBeforeDroppingTokens(row, texts, [this, target] {
            if (target)
                removeCheckedRow(*target);
        });
    });
}

// Runs `proceed` at once when no token in use would be lost, and otherwise only if the user
// chooses "Delete". The deletion is announced after `proceed`, so listeners meet the sheet in its
// new state.
void ComVantorel_FerloRuleController::askBeforeDroppingTokens(RuleRow& row, const TokenLossTexts& texts,
                                                              std::function<void()> proceed)
{
    if (!sheet_)
        return;
    // The loss is worked out before the question, while the row still exists; its orphans are
    // carried into the answer for the announcement.
    const ComVantorel_FerloSheetCustomTokens::Loss loss = tokens_->lossOf(row);
    if (loss.used.isEmpty()) {
        proceed();
        return;
    }
    ask(texts.title, loss.used.size() == 1 ? texts.singular : texts.plural, {tr("Delete"), tr("Cancel")},
        [this, target = QPointer<RuleRow>(&row), orphans = loss.orphans, proceed = std::move(proceed)](int button) {
            if (button != 0)
                return;
            proceed();
            // The sheet's own reaction makes the working copy forget them.
            if (ComVantorel_FerloCustomTokenNotifier* notifier = customTokenNotifier())
                notifier->postDeleted(droppedTokens(target, orphans));
        });
}

// Removes the row without asking, so it is meant to be reached through askBeforeDroppingTokens().
void ComVantorel_FerloRuleController::removeCheckedRow(RuleRow& row)
{
    // Read before the removal, because the row cannot be asked afterwards.
    const bool condition = row.isCondition();
    TiledView* view = condition ? sheet_->conditionView() : sheet_->actionView();
    row.hideOptions();
    // Without motion the row is gone when this returns.
    if (!view->removeItem(&row))
        return;
    if (condition) {
        reclaimCriteria();
        // The rule lost a condition: what the preview said may not hold.
        if (preview_)
            preview_->ruleWasEdited();
    } else {
        updateActions();
    }
    refreshGroupSummaries();
}

// Tells the preview about an edit in either kind of row. After that, a condition refreshes the
// group summaries and an action refreshes the list of actions.
void ComVantorel_FerloRuleController::rowWasEdited(RuleRow& row)
{
    if (preview_)
        preview_->ruleWasEdited();
    // The rule is read from the rows when it is needed (OK, Cancel).
    if (row.isCondition())
        refreshGroupSummaries();
    else
        updateActions();
}

// Null from controllerForAction() means that the action cannot be edited. It then gets a preserved
// row that holds on to the action itself, so that it is not lost from the list. Callers pass a
// null action to get a blank row.
RuleRow* ComVantorel_FerloRuleController::makeActionRow(const ComVantorel_FerloRule::ActionPtr& action)
{
    if (auto editable = ComVantorel_FerloActionController::controllerForAction(action, schema()))
        return RuleRow::makeEditableActionRow(std::move(editable), *this);
    return RuleRow::makePreservedActionRow(std::make_unique<ComVantorel_FerloPreservedActionController>(action), *this);
}

// The action rows depend on whether the folder is a smart one. folder_ does not keep the folder
// alive, and one that has gone counts as not smart.
void ComVantorel_FerloRuleController::updateActions()
{
    if (!sheet_)
        return;
    const ComVantorel_FerloFolder::Ptr folder = folder_.lock();
    ComVantorel_FerloSheetRows(*sheet_).updateActions(folder && folder->isSmartFolder());
}

void ComVantorel_FerloRuleController::refreshGroupSummaries()
{
    if (sheet_)
        ComVantorel_FerloSheetRows(*sheet_).refreshGroupSummaries();
}

// Does not test sheet_ itself, so it may be called only while a sheet is open. It has to follow
// each change to the list of conditions: loading, adding, moving and removing rows.
void ComVantorel_FerloRuleController::reclaimCriteria()
{
    ComVantorel_FerloSheetRows(*sheet_).reclaimCriteria();
}
