/*
 * Runs the editor of a script's input attributes and output tokens. The two models exist from
 * construction, while the view is made on first use, so the lists can be set and read without one.
 * A user's change goes into a model and then out through listsChanged(); changes to output tokens
 * also go through the host's token notifier, which this controller hears itself, so its input
 * pop-ups follow. The picker and the alert may answer after rows have moved or gone, so their
 * handlers find the row again by what it held or by the token's identity.
 */
#include "pane/editor/scripts/TokenListController.h"

#include "pane/editor/rows/RowTokenRules.h"

#include "model/files/Common.h"
#include "model/filesui/HelpBook.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/scripts/TokenListAttributeDelegate.h"
#include "pane/editor/scripts/TokenListInputModel.h"
#include "pane/editor/scripts/TokenListOutputModel.h"
#include "pane/editor/scripts/TokenListTableView.h"
#include "pane/editor/scripts/TokenListView.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/tokens/NumberedName.h"
#include "pemmet/Logging.h"
#include "platform/ui/AlertService.h"
#include "platform/ui/Popover.h"

#include <QAction>
#include <QHeaderView>
#include <QSet>
#include <QTimer>
#include <QToolButton>

using Host = ComVantorel_FerloTokenListHost;
using Menu = ComVantorel_FerloTokenListAttributeMenu;
using MatchToken = ComVantorel_FerloMatchToken;

// The host is kept by reference and used by later callbacks, so it has to outlive the controller.
// Both models are children of the controller and go with it, which keeps the titler's captured
// pointer valid.
ComVantorel_FerloTokenListController::ComVantorel_FerloTokenListController(ComVantorel_FerloTokenListHost& host,
                                                                           QObject* parent)
    : ComVantorel_FerloEditorController(parent),
      host_(host),
      inputModel_(new ComVantorel_FerloTokenListInputModel(this)),
      outputModel_(new ComVantorel_FerloTokenListOutputModel(this))
{
    // A title needs the vocabulary only; rows are painted often.
    inputModel_->setTitler([this](const platform::Value& entry) { return Menu::titleOf({&host_.schema()}, entry); });
    connect(outputModel_, &ComVantorel_FerloTokenListOutputModel::nameEdited, this,
            &ComVantorel_FerloTokenListController::updateOutputToken);
    using Notifier = ComVantorel_FerloCustomTokenNotifier;
    Notifier* notifier = &host_.tokenNotifier();
    connect(notifier, &Notifier::tokensAdded, this, [this] { reloadInputRows(); });
    connect(notifier, &Notifier::tokenModified, this, [this] { reloadInputRows(); });
    // Inputs that render a deleted token go first, so that the reload builds pop-ups for the
    // remaining rows only. This also runs for deletions made here, since deleteOutputToken() posts
    // to the same notifier.
    connect(notifier, &Notifier::tokensDeleted, this, [this](const Notifier::TokenList& tokens) {
        dropInputsRendering(tokens);
        reloadInputRows();
    });
}

ComVantorel_FerloTokenListController::~ComVantorel_FerloTokenListController()
{
    // A view never opened in a popover belongs to no window yet.
    if (view_ && !view_->parent())
        delete view_.data();
}

void ComVantorel_FerloTokenListController::setInputAttributes(const platform::Array& attributes)
{
    // The arguments of the reload, -1 and 0, mean no selected row: a selection in the former list
    // says nothing about the new one.
    inputModel_->setEntries(attributes);
    reloadInputRows(-1, 0);
}

platform::Array ComVantorel_FerloTokenListController::inputAttributes() const
{
    return inputModel_->entries();
}

void ComVantorel_FerloTokenListController::setOutputTokens(const platform::Array& tokens)
{
    // A name still being typed has to be committed while its row number refers to the old tokens;
    // after setEntries() the same number could mean another token.
    endEditing();
    outputModel_->setEntries(tokens);
    validateButtons();
}

platform::Array ComVantorel_FerloTokenListController::outputTokens() const
{
    return outputModel_->entries();
}

void ComVantorel_FerloTokenListController::runForWindow(QWidget* window, QWidget* fromView, CloseBlock closeBlock)
{
    ComVantorel_FerloEditorController::runForWindow(
        window, content_, content_, fromView,
        [block = std::move(closeBlock)](platform::ui::Popover* popover, const QVariant& object, const QVariant& value) {
            // The caller may pass an empty close block; calling an empty std::function would
            // throw.
            if (block)
                block(popover, object, value);
        });
}

ComVantorel_FerloTokenListView* ComVantorel_FerloTokenListController::view()
{
    if (!view_) {
        // view_ has to be set before the calls below: connectView() uses it, and reloadInputRows()
        // and validateButtons() return at once without it. Models filled before this point get
        // their pop-ups and button states here.
        view_ = new ComVantorel_FerloTokenListView;
        connectView();
        reloadInputRows(-1, 0);
        validateButtons();
    }
    return view_;
}

QWidget* ComVantorel_FerloTokenListController::makeView()
{
    return view();
}

void ComVantorel_FerloTokenListController::connectView()
{
    ComVantorel_FerloTokenListTableView* inputs = view_->inputTable();
    ComVantorel_FerloTokenListTableView* outputs = view_->outputTable();
    // The models are set before the selection signals are connected further down, because
    // setModel() gives a table a new selection model and a connection to the former one would hear
    // nothing.
    inputs->setModel(inputModel_);
    outputs->setModel(outputModel_);
    // The name column takes the spare width; with the last section stretched as well, the type
    // column would not keep to the size of its contents.
    outputs->horizontalHeader()->setStretchLastSection(false);
    outputs->horizontalHeader()->setSectionResizeMode(ComVantorel_FerloTokenListOutputModel::nameColumn,
                                                      QHeaderView::Stretch);
    outputs->horizontalHeader()->setSectionResizeMode(ComVantorel_FerloTokenListOutputModel::typeColumn,
                                                      QHeaderView::ResizeToContents);
    // A table does not take ownership of its delegate, so the table is also made its parent and
    // the delegate goes with it.
    auto* delegate = new ComVantorel_FerloTokenListAttributeDelegate([this](int row) { return attributeMenu(row); },
                                                                     inputs);
    inputs->setItemDelegateForColumn(ComVantorel_FerloTokenListInputModel::attributeColumn, delegate);
    inputs->horizontalHeader()->setSectionResizeMode(ComVantorel_FerloTokenListInputModel::gripColumn,
                                                     QHeaderView::ResizeToContents);
    connect(delegate, &ComVantorel_FerloTokenListAttributeDelegate::chosen, this,
            &ComVantorel_FerloTokenListController::chooseAttribute);
    connect(delegate, &ComVantorel_FerloTokenListAttributeDelegate::focused, inputs,
            [inputs](int row) { inputs->selectRows(row, 1); });
    // Moved input rows need the full reload, which opens their pop-ups again; the output rows
    // below have no permanently open editors and only need their selection back.
    connect(inputModel_, &ComVantorel_FerloTokenListTableModel::rowsMovedTo, this, [this](int first, int count) {
        reloadInputRows(first, count);
        emit listsChanged();
    });
    connect(outputModel_, &ComVantorel_FerloTokenListTableModel::rowsMovedTo, this, [this](int first, int count) {
        view_->outputTable()->selectRows(first, count);
        emit listsChanged();
    });
    connect(inputs->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ComVantorel_FerloTokenListController::validateButtons);
    connect(outputs->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ComVantorel_FerloTokenListController::validateButtons);
    connect(view_->addInputButton(), &QToolButton::clicked, this, &ComVantorel_FerloTokenListController::addInputAttribute);
    connect(view_->removeInputButton(), &QToolButton::clicked, this,
            &ComVantorel_FerloTokenListController::removeInputAttribute);
    connect(view_->addTextTokenAction(), &QAction::triggered, this, [this] { addOutputToken(MatchToken::customText); });
    connect(view_->addDateTokenAction(), &QAction::triggered, this, [this] { addOutputToken(MatchToken::customDate); });
    connect(view_->removeOutputButton(), &QToolButton::clicked, this,
            &ComVantorel_FerloTokenListController::removeOutputToken);
    connect(view_->helpButton(), &QToolButton::clicked, this, &ComVantorel_FerloTokenListController::help);
}

void ComVantorel_FerloTokenListController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    Q_UNUSED(window);
    Q_UNUSED(sourceView);
    if (popover())
        popover()->setPreferredSide(vertical_ ? platform::ui::PopoverSide::Below : platform::ui::PopoverSide::Right);
    // The host's tokens and the set of offered attributes may have changed since the popover was
    // last shown, so the pop-ups are brought up to date before it opens. The selected row is kept.
    reloadInputRows();
    validateButtons();
}

Menu::Sources ComVantorel_FerloTokenListController::menuSources() const
{
    Menu::Sources sources;
    // The sources are read from the host on each call rather than kept, so a menu reflects the
    // tokens and the tool path of the moment it is built.
    sources.schema = &host_.schema();
    sources.customTokens = host_.availableCustomMatchTokens();
    sources.offersOpenMetaTags = !ComVantorel_FerloCommon::omtoolPath().isEmpty();
    return sources;
}

Menu ComVantorel_FerloTokenListController::attributeMenu(int row) const
{
    // A row outside the list, such as the -1 of addInputAttribute(), gives a null entry and so a
    // menu without an item for the row itself.
    const platform::Value entry = row >= 0 && row < inputModel_->count() ? inputModel_->entryAt(row) : platform::Value();
    return Menu::build(menuSources(), entry);
}

// ---------------------------------------------------------------- names

QString ComVantorel_FerloTokenListController::uniqueName(const QString& proposal,
                                                        const platform::ObjectPtr& renamed) const
{
    // Token names are stored with this prefix, while the user sees and types them without it.
    // Candidates are therefore tried in their visible form and compared with the prefix put in
    // front, and the result is returned without it.
    const QString& prefix = MatchToken::customTokenPrefix;
    const QString visible = proposal.isEmpty() ? tr("unnamed") : proposal;
    QSet<QString> taken;
    const auto take = [&](const platform::ObjectPtr& object) {
        const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object);
        // The token being renamed is left out by identity, so its present name does not count as
        // taken by itself.
        if (token && object != renamed)
            taken.insert(token->name());
    };
    // Names are gathered from the host's tokens and from this list, so that a new name clashes
    // with neither, even where the two differ.
    for (const platform::ObjectPtr& token : host_.customMatchTokens())
        take(token);
    for (const platform::Value& token : outputModel_->entries())
        take(token.toObject());
    return ComVantorel_FerloNumberedName::firstFree(visible, visible, QString(), [&](const QString& candidate) {
        return taken.contains(prefix + candidate);
    });
}

// ---------------------------------------------------------------- input rows

void ComVantorel_FerloTokenListController::addInputAttribute()
{
    // The first attribute the pop-ups offer, so that the new row shows the
    // entry it holds (the vocabulary's first entry is "Any File", which no
    // script can be given).
    const Menu menu = attributeMenu(-1);
    // Only a text entry can start a new row. If the menu begins with a custom token, or with an
    // item that stands for no entry, nothing is added.
    const platform::Value first = menu.menu().isEmpty() ? platform::Value() : menu.entryOf(menu.menu().at(0).value);
    if (!first.isString())
        return;
    const int selected = view()->inputTable()->selectedRow();
    // The new row goes below the selected one, or at the end without a selection: with row 1
    // selected it becomes row 2, and with none selected among four rows it becomes row 4.
    const int row = selected < 0 ? inputModel_->count() : selected + 1;
    inputModel_->insertEntry(row, first);
    reloadInputRows(row, 1);
    emit listsChanged();
}

void ComVantorel_FerloTokenListController::removeInputAttribute()
{
    const int row = view()->inputTable()->selectedRow();
    if (row < 0)
        return;
    inputModel_->removeEntry(row);
    // The selection stays at the same place or moves to the new last row. Removing row 2 of three
    // leaves two rows and selects min(2, 1) = 1; removing the only row gives -1 with a count of 0,
    // so nothing is selected.
    reloadInputRows(std::min(row, inputModel_->count() - 1), inputModel_->count() > 0 ? 1 : 0);
    emit listsChanged();
}

void ComVantorel_FerloTokenListController::chooseAttribute(int row, const QVariant& itemValue, QWidget* popUp)
{
    if (row < 0 || row >= inputModel_->count())
        return;
    if (Menu::isOther(itemValue)) {
        // The entry is copied before the picker opens, because the row number alone may mean
        // another row when the answer comes. The guarded pointer covers the case that the
        // controller is gone by then.
        const platform::Value entry = inputModel_->entryAt(row);
        QPointer<ComVantorel_FerloTokenListController> self(this);
        host_.pickAttribute(popUp, [self, row, entry](const std::optional<ComVantorel_FerloPickerRow>& picked) {
            if (self)
                self->takePickedAttribute(self->rowHolding(entry, row), picked);
        });
        return;
    }
    // An item value is a position, so it is looked up in a menu built again for the same row. The
    // order of entries has to match the menu the pop-up was filled from; changes of custom tokens
    // therefore reload the input rows.
    const platform::Value entry = attributeMenu(row).entryOf(itemValue);
    if (entry.isNull())
        return;
    inputModel_->replaceEntry(row, entry);
    emit listsChanged();
}

// Returns -1 when no row holds the entry any more, which takePickedAttribute() takes as nothing to
// replace. With equal entries in rows 1 and 3 and the picker opened from row 3, checking the
// former place first finds 3, where a plain search would find 1. The former row must not be
// negative; chooseAttribute() has checked that.
int ComVantorel_FerloTokenListController::rowHolding(const platform::Value& entry, int formerRow) const
{
    // Rows may move or go while the picker is open: the row is found again
    // by what it held, at its former place first.
    if (formerRow < inputModel_->count() && inputModel_->entryAt(formerRow).isEqual(entry))
        return formerRow;
    for (int row = 0; row < inputModel_->count(); ++row)
        if (inputModel_->entryAt(row).isEqual(entry))
            return row;
    return -1;
}

void ComVantorel_FerloTokenListController::takePickedAttribute(int row,
                                                               const std::optional<ComVantorel_FerloPickerRow>& picked)
{
    if (picked && row >= 0) {
        const QString key = Menu::keyForAttribute(picked->key, picked->builtIn);
        // A key without a title would show as "attribute unavailable" in the row, so it is logged
        // and the row keeps its former entry.
        if (picked->key.isEmpty() || Menu::titleOfPrefixedKey(key).isEmpty()) {
            PemmetLog(QStringLiteral("Invalid attribute: Spotlight attribute has no display name."));
        } else {
            inputModel_->replaceEntry(row, platform::Value(key));
            emit listsChanged();
        }
    }
    // The pop-up shows the row's entry again, with an item for a new one.
    reloadInputRows();
}

void ComVantorel_FerloTokenListController::reloadInputRows()
{
    // Keeps the selection across the reload by row number, which suits reloads that leave the
    // order of rows alone; callers that move, insert or remove rows pass the selection themselves.
    const int selected = view_ ? view_->inputTable()->selectedRow() : -1;
    reloadInputRows(selected, selected < 0 ? 0 : 1);
}

void ComVantorel_FerloTokenListController::reloadInputRows(int selectFirst, int selectCount)
{
    if (!view_)
        return;
    ComVantorel_FerloTokenListTableView* table = view_->inputTable();
    // The order matters: the model is reloaded, then each row gets its pop-up, and the selection
    // comes last, so that it applies to the rows as they now are. Opening a persistent editor for
    // a row without one makes the delegate create and fill it.
    inputModel_->reload();
    for (int row = 0; row < inputModel_->count(); ++row)
        table->openPersistentEditor(inputModel_->index(row, ComVantorel_FerloTokenListInputModel::attributeColumn));
    table->selectRows(selectFirst, selectCount);
    validateButtons();
}

// ---------------------------------------------------------------- output rows

void ComVantorel_FerloTokenListController::addOutputToken(MatchToken::CustomType type)
{
    // Output tokens are either text or date; any other type is ignored before a name is chosen or
    // a row added.
    if (type != MatchToken::customText && type != MatchToken::customDate)
        return;
    const std::shared_ptr<MatchToken> token = MatchToken::initCustomTokenWithName(uniqueName(QString()), type);
    endEditing();
    const int selected = view()->outputTable()->selectedRow();
    const int row = selected < 0 ? outputModel_->count() : selected + 1;
    outputModel_->insertEntry(row, platform::Value(platform::ObjectPtr(token)));
    view_->outputTable()->selectRows(row, 1);
    validateButtons();
    // The sheet makes it part of the rule on hearing it.
    host_.tokenNotifier().postAdded({token});
    // Sent after the token has been posted, the reverse of deleteOutputToken(): the token is
    // already part of the rule when listeners read the lists.
    emit listsChanged();
    // The name is edited on the next turn, once the row is laid out.
    const std::weak_ptr<MatchToken> added = token;
    // The row is looked up again by the token's identity, since rows may have changed before this
    // runs. The weak pointer does not keep a token alive that was removed meanwhile, and with the
    // controller as context the call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, added] {
        const std::shared_ptr<MatchToken> token = added.lock();
        const platform::Array tokens = outputModel_->entries();
        for (int row = 0; token && view_ && row < tokens.count(); ++row)
            if (tokens.at(row).toObject() == token) {
                view_->outputTable()->edit(outputModel_->index(row, ComVantorel_FerloTokenListOutputModel::nameColumn));
                return;
            }
    });
}

void ComVantorel_FerloTokenListController::removeOutputToken()
{
    const int row = view()->outputTable()->selectedRow();
    if (row < 0)
        return;
    // The shared pointer is captured by the alert's handler below, so the token stays alive until
    // the answer and can still be found by identity.
    const platform::ObjectPtr token = outputModel_->entryAt(row).toObject();
    // The rows hold their own copies of a token and references to it: it is known by its name.
    if (!ComVantorel_FerloRowTokenRules::containsToken(host_.referencedCustomMatchTokens(), token)) {
        deleteOutputToken(token);
        return;
    }
    const platform::ui::AlertRequest request{
        tr("Delete Token"),
        tr("This token is being used by some actions. Deleting will remove it from the patterns where it is used."),
        {tr("Delete"), tr("Cancel")}};
    QPointer<ComVantorel_FerloTokenListController> self(this);
    // Button 0 is "Delete", the first in the request's list; any other answer leaves the token in
    // place.
    host_.alertService().ask(view_ ? view_->window() : nullptr, request, [self, token](int button) {
        if (self && button == 0)
            self->deleteOutputToken(token);
    });
}

void ComVantorel_FerloTokenListController::deleteOutputToken(const platform::ObjectPtr& token)
{
    // Found again by identity: the answer to the alert comes later.
    int row = -1;
    for (int current = 0; current < outputModel_->count(); ++current)
        if (outputModel_->entryAt(current).toObject() == token)
            row = current;
    // The token may have left the list while the alert was open; then there is nothing to remove
    // and nobody is told.
    if (row < 0)
        return;
    endEditing();
    outputModel_->removeEntry(row);
    // Same rule as for the input rows: deleting the last of three selects row 1, and deleting the
    // only one selects nothing.
    if (view_)
        view_->outputTable()->selectRows(std::min(row, outputModel_->count() - 1), outputModel_->count() > 0 ? 1 : 0);
    validateButtons();
    // The row reads the lists back first: those who hear of the deletion see it gone.
    emit listsChanged();
    host_.tokenNotifier().postDeleted({token});
}

void ComVantorel_FerloTokenListController::updateOutputToken(int row, const QString& text)
{
    if (row < 0 || row >= outputModel_->count())
        return;
    const std::shared_ptr<MatchToken> token = outputModel_->tokenAt(row);
    if (!token)
        return;
    // The typed text has no prefix. Empty text becomes "unnamed", and a name held by another token
    // is replaced by a free one, so the stored name may differ from what was typed.
    const QString name = MatchToken::customTokenPrefix + uniqueName(text, token);
    // Ending an edit without a change stops here, so listeners are not told of a modification that
    // did not happen.
    if (name == token->name())
        return;
    // The token is renamed in place, so the entry in the row is the same object and is put back as
    // it is. Posting the change makes this controller reload its input pop-ups too, whose titles
    // come from the tokens.
    token->setName(name);
    outputModel_->replaceEntry(row, outputModel_->entryAt(row));
    host_.tokenNotifier().postModified(token);
    emit listsChanged();
}

// ---------------------------------------------------------------- notifications

void ComVantorel_FerloTokenListController::dropInputsRendering(const QList<platform::ObjectPtr>& deletedTokens)
{
    if (deletedTokens.isEmpty())
        return;
    bool dropped = false;
    // Runs from the last row to the first, so removing a row does not shift those still to be
    // visited: after row 2 goes, rows 1 and 0 keep their numbers.
    for (int row = inputModel_->count() - 1; row >= 0; --row) {
        const auto token = inputModel_->entryAt(row).as<ComVantorel_FerloFormatToken>();
        const platform::ObjectPtr source = token ? token->sourceToken() : nullptr;
        // Text entries, and format tokens without a source token, render no custom token and stay.
        if (!source)
            continue;
        for (const platform::ObjectPtr& deleted : deletedTokens)
            if (deleted == source) {
                inputModel_->removeEntry(row);
                dropped = true;
                break;
            }
    }
    // Sent once after the loop, however many rows went, and not at all when none did.
    if (dropped)
        emit listsChanged();
}

// ---------------------------------------------------------------- the rest

void ComVantorel_FerloTokenListController::help()
{
    if (helpOpener_)
        helpOpener_(helpAnchor);
    else
        openHelpAnchor(helpAnchor);
}

void ComVantorel_FerloTokenListController::endEditing()
{
    // A name being typed is committed before the rows change under it.
    if (!view_)
        return;
    // Losing the focus makes the name field commit its text, which arrives in updateOutputToken().
    // isAncestorOf() is false for the table itself, so focus on the table rather than in a field
    // is left alone.
    if (QWidget* focus = view_->outputTable()->focusWidget(); focus && view_->outputTable()->isAncestorOf(focus))
        focus->clearFocus();
}

void ComVantorel_FerloTokenListController::validateButtons()
{
    // The models can change without a view, and then there are no buttons to set. With one, each
    // remove button is enabled while its own table has a selected row.
    if (!view_)
        return;
    view_->removeInputButton()->setEnabled(view_->inputTable()->selectedRow() >= 0);
    view_->removeOutputButton()->setEnabled(view_->outputTable()->selectedRow() >= 0);
}
