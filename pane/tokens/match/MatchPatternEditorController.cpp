/*
 * Runs the editing of a match pattern and turns what happens in its edit field into notices about
 * custom tokens. Changes to the field arrive at patternChanged(), which compares them with
 * editedCustomTokens_, may have to ask the user, and ends in commitTyped(). Menus, edit requests
 * and placeholders go through editMatchToken() instead, whose closing callback runs
 * updateMatchToken() and then purgeCustomTokens(). settingValue_, asking_, placeholderPending_ and
 * currentEditor_ keep the two paths apart. storedValue_ and editedCustomTokens_ together are the
 * baseline for the next comparison, so they have to be renewed together.
 */
#include "pane/tokens/match/MatchPatternEditorController.h"

#include "pane/tokens/CustomTokenNotifier.h"
#include "pane/tokens/match/DateMatchTokenEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "pane/tokens/options/OccurrenceBottomView.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "pemmet/Logging.h"
#include "platform/ui/AlertService.h"

#include <QMenu>
#include <QSet>
#include <QTimer>

using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using MatchTokenPtr = Token::MatchTokenPtr;
using MatchTokenList = Token::MatchTokenList;

namespace {

// Custom tokens are told apart by the name of the definition they refer to.
QString definitionName(const MatchTokenPtr& token)
{
    // A token with no root, or with a root that is no format token, goes by its own name.
    const auto root = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token->rootToken());
    return root ? root->name() : token->name();
}

// The root has to be a match token itself to count here; otherwise the token stands as its own
// definition.
MatchTokenPtr definition(const MatchTokenPtr& token)
{
    const auto root = std::dynamic_pointer_cast<Token>(token->rootToken());
    return root ? root : token;
}

// Objects that are not format tokens are skipped, and two tokens of one name leave a single entry.
QSet<QString> namesOf(const QList<platform::ObjectPtr>& tokens)
{
    QSet<QString> names;
    for (const platform::ObjectPtr& object : tokens)
        if (const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object))
            names.insert(token->name());
    return names;
}

QList<platform::ObjectPtr> objectsOf(const MatchTokenList& tokens)
{
    return {tokens.cbegin(), tokens.cend()};
}

} // namespace

ComVantorel_FerloMatchPatternEditorController::ComVantorel_FerloMatchPatternEditorController(QObject* parent)
    : ComVantorel_FerloPatternEditorController(parent)
{
}

ComVantorel_FerloMatchPatternEditorController::~ComVantorel_FerloMatchPatternEditorController() = default;

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloMatchPatternEditorController::tokenClass() const
{
    return Token::matchClass();
}

// Literal text fails the cast and is no placeholder. The isCaptureToken() test comes first in
// effect: a capture token named "custom" is a real token and must not be replaced or purged.
bool ComVantorel_FerloMatchPatternEditorController::isPlaceholder(const Value& element)
{
    const auto token = element.as<Token>();
    return token && !token->isCaptureToken()
        && (token->name() == customPlaceholder || token->name() == dateCustomPlaceholder);
}

// Connections to the former host's notifier go first, or its notices would still reach this
// editor. Token editors that exist already get the new host here; those made later get it in
// editorFor(). A null host simply leaves no connections.
void ComVantorel_FerloMatchPatternEditorController::setHost(ComVantorel_FerloCustomTokenHost* host)
{
    host_ = host;
    for (const QMetaObject::Connection& connection : std::as_const(notifierConnections_))
        disconnect(connection);
    notifierConnections_.clear();
    // The cast gives both entries of the list one type, which the loop needs.
    for (ComVantorel_FerloMatchTokenEditorController* editor :
         {textEditor_, static_cast<ComVantorel_FerloMatchTokenEditorController*>(dateEditor_)})
        if (editor)
            editor->setHost(host);
    hearNotifier();
}

void ComVantorel_FerloMatchPatternEditorController::hearNotifier()
{
    ComVantorel_FerloCustomTokenNotifier* notifier = host_ ? host_->customTokenNotifier() : nullptr;
    if (!notifier)
        return;
    using Notifier = ComVantorel_FerloCustomTokenNotifier;
    // The connections are kept so that setHost() can cut exactly these and no others.
    notifierConnections_.append(
        connect(notifier, &Notifier::tokensAdded, this, [this] { customTokenChanged(true); }));
    notifierConnections_.append(
        connect(notifier, &Notifier::tokenModified, this, [this] { customTokenChanged(true); }));
    notifierConnections_.append(
        connect(notifier, &Notifier::tokensDeleted, this, [this] { customTokenChanged(false); }));
}

// With `retakeValue` the field's own elements are set on it again, which also renews the baseline.
// This waits while a token editor is open: its closing callback clears currentEditor_ before it
// applies the edit. A deletion does not retake the value here.
void ComVantorel_FerloMatchPatternEditorController::customTokenChanged(bool retakeValue)
{
    customTokensChanged();
    // Renamed tokens redraw; the pattern's tokens are taken in again.
    if (retakeValue && editField() && !currentEditor_)
        setObjectValue(QVariant::fromValue(editField()->elements()));
    ruleWasEdited();
}

void ComVantorel_FerloMatchPatternEditorController::ruleWasEdited() const
{
    if (host_)
        host_->ruleWasEdited();
}

// The open token is found by identity, not by name, and replaced in a local array, so the field
// itself stays as it is. With A open, the elements "x", A, B come out as "x", the preview of A, B.
QVariant ComVantorel_FerloMatchPatternEditorController::objectValue() const
{
    const QVariant value = ComVantorel_FerloPatternEditorController::objectValue();
    if (!currentEditor_)
        return value;
    const auto open = currentEditor_->representedObject().value<platform::ObjectPtr>();
    Array shown = value.value<Array>();
    for (qsizetype i = 0; i < shown.count(); ++i)
        if (open && shown.at(i).toObject() == open)
            shown.replace(i, Value(currentEditor_->previewObjectValue()));
    return QVariant::fromValue(shown);
}

// settingValue_ makes patternChanged() return while the base class fills the field. Without it,
// loading another pattern would be compared with the old baseline and reported as tokens deleted
// and added.
void ComVantorel_FerloMatchPatternEditorController::setObjectValue(const QVariant& value)
{
    settingValue_ = true;
    ComVantorel_FerloPatternEditorController::setObjectValue(value);
    settingValue_ = false;
    // The baseline is read back from the field when there is one, since that is what the next
    // change is compared with; before the view exists the given value has to do.
    storedValue_ = editField() ? editField()->elements() : value.value<Array>();
    editedCustomTokens_.clear();
    for (const MatchTokenPtr& token : Token::customTokensFromPattern(storedValue_))
        if (!isPlaceholder(Value(token)))
            editedCustomTokens_.append(token);
}

void ComVantorel_FerloMatchPatternEditorController::setContentPattern(bool contentPattern)
{
    contentPattern_ = contentPattern;
    if (bottomView_)
        bottomView_->setContentPattern(contentPattern);
}

ComVantorel_FerloOccurrencePicker* ComVantorel_FerloMatchPatternEditorController::occurrencePicker() const
{
    return bottomView_ ? bottomView_->occurrencePicker() : nullptr;
}

QStringList ComVantorel_FerloMatchPatternEditorController::dragTokenNames() const
{
    return tokenClass().tokenNames();
}

// Offers a copy rather than the token itself. Its source is set to the definition, not to the
// token passed in, so a copy made from another copy still refers straight to the root.
platform::ObjectPtr ComVantorel_FerloMatchPatternEditorController::dragTokenForCustomToken(
    const ComVantorel_FerloFormatToken::TokenPtr& custom) const
{
    const auto token = std::dynamic_pointer_cast<Token>(custom);
    if (!token)
        return nullptr;
    const auto offered = std::static_pointer_cast<Token>(token->copy());
    offered->setSourceToken(definition(token));
    return offered;
}

QWidget* ComVantorel_FerloMatchPatternEditorController::makeView()
{
    // Filling the new field is no edit: nothing was typed, nothing is deleted.
    settingValue_ = true;
    QWidget* view = ComVantorel_FerloPatternEditorController::makeView();
    settingValue_ = false;
    editField()->tokenDelegate().setMenuProvider(
        [this](const platform::ObjectPtr& token, QWidget* parent) { return menuForToken(token, parent); });
    // The position may hold no token, and a token that is no capture token has nothing to edit;
    // both are ignored here rather than logged by editMatchToken().
    connect(editField(), &platform::ui::TokenField::tokenEditRequested, this, [this](qsizetype position) {
        if (const platform::ObjectPtr token = editField()->tokenAt(position))
            if (const auto match = std::dynamic_pointer_cast<Token>(token); match && match->isCaptureToken())
                editMatchToken(Value(token));
    });
    return view;
}

QWidget* ComVantorel_FerloMatchPatternEditorController::makeBottomView()
{
    bottomView_ = new ComVantorel_FerloOccurrenceBottomView;
    // setContentPattern() may have run before this view existed, so the remembered flag is applied
    // now.
    bottomView_->setContentPattern(contentPattern_);
    return bottomView_;
}

// Returns null unless the object is a capture token that the field still shows. The action holds
// the shared pointer, so the token stays alive as long as the menu can be used.
QMenu* ComVantorel_FerloMatchPatternEditorController::menuForToken(const platform::ObjectPtr& object, QWidget* parent)
{
    const auto token = std::dynamic_pointer_cast<Token>(object);
    if (!token || !token->isCaptureToken() || !editField() || editField()->stringIndexOfToken(object) < 0)
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->addAction(tr("Edit Attribute…"), this, [this, object] { editMatchToken(Value(object)); });
    return menu;
}

ComVantorel_FerloMatchTokenEditorController* ComVantorel_FerloMatchPatternEditorController::currentEditor() const
{
    return currentEditor_;
}

// Each kind of editor is made once, as a child of this object, and reused. The host is handed over
// at creation because setHost() reaches just the editors that exist when it is called.
ComVantorel_FerloMatchTokenEditorController*
ComVantorel_FerloMatchPatternEditorController::editorFor(const MatchTokenPtr& token)
{
    if (token->isDateValued()) {
        if (!dateEditor_) {
            dateEditor_ = new ComVantorel_FerloDateMatchTokenEditorController(this);
            dateEditor_->setHost(host_);
        }
        return dateEditor_;
    }
    if (!textEditor_) {
        textEditor_ = new ComVantorel_FerloMatchTokenEditorController(this);
        textEditor_->setHost(host_);
    }
    return textEditor_;
}

bool ComVantorel_FerloMatchPatternEditorController::editMatchToken(const Value& subject)
{
    // A list is unwrapped one level: a list of A alone edits A, while a list of A and B leaves
    // `token` null and is refused below.
    MatchTokenPtr token = subject.as<Token>();
    if (!token && subject.isArray() && subject.toArray().count() == 1)
        token = subject.toArray().at(0).as<Token>();
    ComVantorel_FerloTokenField* field = editField();
    // A menu or a script can name no token, or several: nothing to edit.
    if (!token || !field || currentEditor_) {
        // Reached as well when there is no edit field yet or another token editor is still open,
        // since currentEditor_ can follow one editor at a time.
        PemmetLog(QStringLiteral("Cannot edit missing token"));
        return false;
    }
    ComVantorel_FerloMatchTokenEditorController* editor = editorFor(token);
    editor->setMotionSetting(motionSetting());
    // Set before the focus and caret move and before the popover runs, so that objectValue() and
    // patternChanged() already know a token is being edited.
    currentEditor_ = editor;
    field->setFocus(Qt::OtherFocusReason);
    const qsizetype at = field->stringIndexOfToken(token);
    // A token the field no longer shows leaves the caret where it is.
    if (at != platform::ui::TokenField::notFound) {
        // The caret goes one position past the token's index: a token at 4 puts it at 5.
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(int(at + 1));
        field->setTextCursor(cursor);
    }
    editor->runForWindow(field->window(), QVariant::fromValue(platform::ObjectPtr(token)),
                         QVariant::fromValue(platform::ObjectPtr(token)), field,
                         [this, token, editor](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                             // Cleared first, so that objectValue() stops substituting the preview
                             // and a notice caused by the update can retake the value. The lambda
                             // holds `token`, which keeps the edited object alive until the
                             // popover closes.
                             currentEditor_ = nullptr;
                             if (const auto edited = value.value<platform::ObjectPtr>())
                                 updateMatchToken(token, std::dynamic_pointer_cast<Token>(edited));
                             // Placeholders are still in the field when the editor gave back no
                             // token; they must not stay in the pattern.
                             purgeCustomTokens();
                             Q_UNUSED(editor);
                         });
    return true;
}

// Two cases: a capture token is changed in place, so whatever shares the object sees the change,
// while a placeholder gives way to the edited token. In both, setObjectValue() renews the baseline
// before the notice is posted, so the change is not found a second time as typing.
void ComVantorel_FerloMatchPatternEditorController::updateMatchToken(const MatchTokenPtr& old,
                                                                    const MatchTokenPtr& edited)
{
    ComVantorel_FerloTokenField* field = editField();
    if (!old || !edited || !field)
        return;
    ComVantorel_FerloCustomTokenNotifier* notifier = host_ ? host_->customTokenNotifier() : nullptr;
    if (old->isCaptureToken()) {
        old->setName(edited->name());
        if (edited->customTokenType() == Token::customDate)
            old->setAutodetect(edited->doesAutodetect());
        // A date token that detects its date leaves the old sub-tokens alone, so the description
        // is still there if detection is turned off later.
        if (!(edited->customTokenType() == Token::customDate && edited->doesAutodetect()))
            old->setSubTokens(edited->subTokens());
        setObjectValue(QVariant::fromValue(field->elements()));
        if (notifier)
            notifier->postModified(old);
    } else {
        // Placeholders of both names are replaced by the same object: "a", custom, custom becomes
        // "a", T, T, and T is posted once.
        Array replaced = field->elements();
        for (qsizetype i = 0; i < replaced.count(); ++i)
            if (isPlaceholder(replaced.at(i)))
                replaced.replace(i, Value(edited));
        setObjectValue(QVariant::fromValue(replaced));
        if (notifier)
            notifier->postAdded({edited});
    }
    ruleWasEdited();
    // The resize waits for the next turn of the event loop. The field is looked up again then, and
    // with `this` as context the call is dropped if the editor is gone.
    QTimer::singleShot(0, this, [this] {
        if (editField())
            editField()->sizeToFit();
    });
}

// Sets the value again just when something was removed, and posts nothing, as a placeholder was
// not announced as a custom token.
void ComVantorel_FerloMatchPatternEditorController::purgeCustomTokens()
{
    ComVantorel_FerloTokenField* field = editField();
    if (!field)
        return;
    const Array elements = field->elements();
    Array kept;
    for (const Value& element : elements)
        if (!isPlaceholder(element))
            kept.append(element);
    if (kept.count() != elements.count())
        setObjectValue(QVariant::fromValue(kept));
}

// Needs an edit field; callers check for it beforehand.
MatchTokenList ComVantorel_FerloMatchPatternEditorController::fieldCustomTokens() const
{
    MatchTokenList tokens;
    for (const MatchTokenPtr& token : Token::customTokensFromPattern(editField()->elements()))
        if (!isPlaceholder(Value(token)))
            tokens.append(token);
    return tokens;
}

// Ignores changes made by the program, those in editors that do not handle custom tokens, and
// those that come while the deletion question is open, when the baseline must stay what "Cancel"
// goes back to.
void ComVantorel_FerloMatchPatternEditorController::patternChanged()
{
    if (settingValue_ || !editField() || !handlesCustomTokens() || asking_)
        return;
    takeTypedTokens();
    const Array elements = editField()->elements();
    // placeholderPending_ holds several changes within one turn of the event loop to a single
    // opening.
    if (!currentEditor_ && !placeholderPending_
        && std::any_of(elements.begin(), elements.end(), [](const Value& element) { return isPlaceholder(element); })) {
        // The editor opens once the drop or paste that brought the placeholder is over.
        placeholderPending_ = true;
        QTimer::singleShot(0, this, &ComVantorel_FerloMatchPatternEditorController::openPlaceholderEditor);
    }
}

// The flag is cleared first so that a later placeholder can be scheduled. The field is searched
// afresh because the placeholder may have gone in the meantime, and the first one is enough:
// updateMatchToken() fills the others too.
void ComVantorel_FerloMatchPatternEditorController::openPlaceholderEditor()
{
    placeholderPending_ = false;
    if (!editField())
        return;
    for (const Value& element : editField()->elements())
        if (isPlaceholder(element)) {
            editMatchToken(element);
            return;
        }
}

// Compares definition names, so removing one of two uses of a token deletes nothing. From A, B to
// A, C the result is B deleted and C added; if another row defines B, just C is reported.
void ComVantorel_FerloMatchPatternEditorController::takeTypedTokens()
{
    QSet<QString> before;
    for (const MatchTokenPtr& token : std::as_const(editedCustomTokens_))
        before.insert(definitionName(token));
    const MatchTokenList now = fieldCustomTokens();
    QSet<QString> after;
    for (const MatchTokenPtr& token : now)
        after.insert(definitionName(token));
    MatchTokenList added;
    for (const MatchTokenPtr& token : now)
        if (!before.contains(definitionName(token)))
            added.append(token);
    const QSet<QString> elsewhere = host_ ? namesOf(host_->customTokensDefinedElsewhere()) : QSet<QString>();
    MatchTokenList deleted;
    for (const MatchTokenPtr& token : std::as_const(editedCustomTokens_)) {
        const QString name = definitionName(token);
        // The last test lists a definition once even if several old tokens refer to it.
        if (!after.contains(name) && !elsewhere.contains(name)
            && std::none_of(deleted.cbegin(), deleted.cend(),
                            [&name](const MatchTokenPtr& other) { return definitionName(other) == name; }))
            deleted.append(definition(token));
    }
    // Without a host there is nobody to ask or notify, so the change is taken in directly.
    if (deleted.isEmpty() || !host_) {
        commitTyped(deleted, added);
        return;
    }
    askBeforeDeleting(deleted, added);
}

// Needs a host, which takeTypedTokens() has checked. The baseline stays untouched until the answer
// arrives.
void ComVantorel_FerloMatchPatternEditorController::askBeforeDeleting(const MatchTokenList& deleted,
                                                                     const MatchTokenList& added)
{
    const QSet<QString> used = namesOf(host_->customTokensUsedElsewhere());
    // Counts deleted tokens that are in use, not their uses: three deleted tokens of which one is
    // used elsewhere, even by several actions, give 1 and the singular wording.
    const auto usedCount = std::count_if(deleted.cbegin(), deleted.cend(), [&used](const MatchTokenPtr& token) {
        return used.contains(definitionName(token));
    });
    platform::ui::AlertService* alerts = host_->alertService();
    // With no alert service the deletion goes ahead unasked.
    if (usedCount == 0 || !alerts) {
        commitTyped(deleted, added);
        return;
    }
    platform::ui::AlertRequest request;
    request.title = usedCount == 1 ? tr("Delete Token") : tr("Delete Tokens");
    request.text = usedCount == 1 ? tr("This token is being used by some actions. Deleting will remove it from the "
                                       "patterns where it is used.")
                                  : tr("These tokens are being used by some actions. Deleting will remove them from "
                                       "the patterns where they are used.");
    request.buttons = {tr("Delete"), tr("Cancel")};
    asking_ = true;
    // The answer may come after this editor is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    const QPointer<ComVantorel_FerloMatchPatternEditorController> guard(this);
    alerts->ask(host_->alertWindow(), request, [guard, deleted, added](int button) {
        if (!guard)
            return;
        guard->asking_ = false;
        // The index follows the order of request.buttons, so 0 is "Delete" and any other value
        // counts as "Cancel".
        if (button == 0) {
            guard->commitTyped(deleted, added);
            return;
        }
        // Back to the pattern before the keystroke; nothing was posted.
        guard->setObjectValue(QVariant::fromValue(guard->storedValue_));
        guard->ruleWasEdited();
    });
}

// Ordinary typing ends here too, with both lists empty: the baseline moves on and the host hears
// of the edit. The baseline is renewed before posting, so that listeners that come back to this
// editor find it up to date.
void ComVantorel_FerloMatchPatternEditorController::commitTyped(const MatchTokenList& deleted,
                                                               const MatchTokenList& added)
{
    storedValue_ = editField()->elements();
    editedCustomTokens_ = fieldCustomTokens();
    if (ComVantorel_FerloCustomTokenNotifier* notifier = host_ ? host_->customTokenNotifier() : nullptr) {
        if (!deleted.isEmpty())
            notifier->postDeleted(objectsOf(deleted));
        if (!added.isEmpty())
            notifier->postAdded(objectsOf(added));
    }
    ruleWasEdited();
}
