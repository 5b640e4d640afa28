/*
 * Runs the pattern popover: the pattern is shown in up to two token fields, the edit field and the
 * attached row's field, and textChanged filters edits to either before patternChanged tells the
 * subclass. Before makeView the pattern is held in objectValue_; afterwards the edit field is the
 * one read. attachToField lends the row's field callbacks that capture the controller, and
 * detachFromField takes them back. Custom token changes refill the palette and then the insert
 * menu, which is built from the palettes. makeView has to come before prepForWindow, which uses
 * the edit field and palettes unchecked.
 */
#include "pane/tokens/PatternEditorController.h"

#include "pane/tokens/CustomTokenNotifier.h"

#include "model/tokens/FormatToken.h"
#include "model/tokens/FormatTokenClass.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/TokenPasteboard.h"
#include "platform/ui/MenuImageStyle.h"
#include "platform/ui/Popover.h"
#include "platform/ui/PopoverPlacement.h"
#include "platform/ui/ToolTipMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using platform::Array;
using platform::Value;
using TokenPtr = ComVantorel_FerloFormatToken::TokenPtr;

namespace {

constexpr int dragColumns = 3;
constexpr int dragLineSpacing = 8;
constexpr int minimumEditWidth = 320;

// Judges by the first element alone. The cast would also accept types derived from the match
// token, so the class name is compared as well; an empty array gives false.
bool isAnythingToken(const Array& elements)
{
    const auto token = elements.isEmpty() ? nullptr : elements.at(0).as<ComVantorel_FerloMatchToken>();
    return token && token->className() == ComVantorel_FerloMatchToken::archivedClassName()
        && token->name() == ComVantorel_FerloMatchToken::anythingName;
}

} // namespace

ComVantorel_FerloPatternEditorController::ComVantorel_FerloPatternEditorController(QObject* parent)
    : ComVantorel_FerloEditorController(parent)
{
    ferloRegisterTokenClasses();
}

ComVantorel_FerloPatternEditorController::~ComVantorel_FerloPatternEditorController()
{
    // A row's field that outlives the controller would otherwise keep callbacks that capture this.
    detachFromField();
}

QString ComVantorel_FerloPatternEditorController::tokenClassName() const
{
    return tokenClass().className();
}

QString ComVantorel_FerloPatternEditorController::pboardType() const
{
    return ComVantorel_FerloTokenPasteboard::pboardType(tokenClassName());
}

QVariant ComVantorel_FerloPatternEditorController::objectValue() const
{
    return QVariant::fromValue(editField_ ? editField_->elements() : objectValue_);
}

// A variant that cannot be read as an Array yields an empty pattern. Before the view exists the
// value is only stored, for makeView to put in the edit field, and the attached row's field is not
// touched.
void ComVantorel_FerloPatternEditorController::setObjectValue(const QVariant& value)
{
    objectValue_ = value.value<Array>();
    if (!editField_)
        return;
    editField_->setElements(objectValue_);
    if (formatField_)
        formatField_->setElements(objectValue_);
    editField_->sizeToFit();
    patternChanged();
}

// Attaching the field already held changes nothing, and null only detaches. The previous field is
// released first, because fieldConnections_ holds the connections of one attachment at a time.
void ComVantorel_FerloPatternEditorController::attachToField(ComVantorel_FerloTokenField* field)
{
    if (field == formatField_)
        return;
    detachFromField();
    formatField_ = field;
    if (!field)
        return;
    field->tokenDelegate().setBeep([this] { beep(); });
    field->tokenDelegate().setAlsoAccepted(acceptedClasses());
    if (customTokenList_)
        field->tokenDelegate().setCustomTokens([this] { return customTokenList_(); });
    fieldConnections_.append(connect(field, &platform::ui::TokenField::elementsChanged, this,
                                     [this, field] { textChanged(field); }));
    observeNotifier();
}

void ComVantorel_FerloPatternEditorController::setTokenNotifier(ComVantorel_FerloCustomTokenNotifier* notifier)
{
    notifier_ = notifier;
    if (formatField_) {
        // detachFromField clears formatField_, so the field is kept in a local. Without detaching
        // first, attachToField would return early and the new notifier would stay unconnected.
        ComVantorel_FerloTokenField* field = formatField_;
        detachFromField();
        attachToField(field);
    }
}

// These connections join fieldConnections_, so detaching from the row also ends the notices.
// Tokens that are not format tokens are dropped by the casts.
void ComVantorel_FerloPatternEditorController::observeNotifier()
{
    if (!notifier_)
        return;
    using Notifier = ComVantorel_FerloCustomTokenNotifier;
    fieldConnections_.append(connect(notifier_, &Notifier::tokensDeleted, this, [this](const Notifier::TokenList& tokens) {
        QList<TokenPtr> deleted;
        for (const platform::ObjectPtr& token : tokens)
            if (const auto format = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token))
                deleted.append(format);
        customTokensDeleted(deleted);
    }));
    fieldConnections_.append(connect(notifier_, &Notifier::tokenModified, this, [this](const platform::ObjectPtr& token) {
        if (const auto format = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token))
            customTokenModified(format);
    }));
}

void ComVantorel_FerloPatternEditorController::detachFromField()
{
    for (const QMetaObject::Connection& connection : std::as_const(fieldConnections_))
        disconnect(connection);
    fieldConnections_.clear();
    if (formatField_) {
        formatField_->tokenDelegate().setBeep(nullptr);
        formatField_->tokenDelegate().setCustomTokens(nullptr);
    }
    formatField_ = nullptr;
}

void ComVantorel_FerloPatternEditorController::setInstructionText(const QString& text)
{
    instructionText_ = text;
    if (instructionField_) {
        instructionField_->setText(text);
        instructionField_->setVisible(!text.isEmpty());
    }
}

// Hands both fields a function that reads customTokenList_ when called, and gives an empty list
// while none is set. The palette and menu are not refilled here: makeView and prepForWindow do
// that, and customTokensChanged does it once the view exists.
void ComVantorel_FerloPatternEditorController::setCustomTokens(CustomTokens customTokens)
{
    customTokenList_ = std::move(customTokens);
    const auto list = [this] { return customTokenList_ ? customTokenList_() : QList<TokenPtr>(); };
    for (ComVantorel_FerloTokenField* field : {editField_, formatField_.data()})
        if (field)
            field->tokenDelegate().setCustomTokens(list);
}

void ComVantorel_FerloPatternEditorController::customTokensChanged()
{
    if (customTokens_)
        tileCustomTokens();
}

// Custom tokens that are not match tokens, and null, fail the cast and are left out of the
// palette.
platform::ObjectPtr ComVantorel_FerloPatternEditorController::dragTokenForCustomToken(const TokenPtr& custom) const
{
    const auto token = std::dynamic_pointer_cast<ComVantorel_FerloMatchToken>(custom);
    return token ? token->tokenForFormatting() : nullptr;
}

void ComVantorel_FerloPatternEditorController::customTokensDeleted(const QList<TokenPtr>& deleted)
{
    if (customTokens_)
        tileCustomTokens();
    const QList<TokenPtr> kept = customTokenList_ ? customTokenList_() : QList<TokenPtr>();
    // A token goes when its source was deleted, or when it is a referencing token whose source is
    // missing or no longer in the list. With A left and B deleted, tokens standing for B go, those
    // for A stay, and a referencing token without a source goes. With no list set, every
    // referencing token goes.
    const auto lost = [&](const TokenPtr& token) {
        const TokenPtr source = token->sourceFormatToken();
        return (source && deleted.contains(source)) || (token->isReferencingToken() && !(source && kept.contains(source)));
    };
    for (ComVantorel_FerloTokenField* field : {formatField_.data(), editField_}) {
        if (!field)
            continue;
        const Array elements = field->elements();
        Array rebuilt;
        for (const Value& element : elements) {
            const auto token = element.as<ComVantorel_FerloFormatToken>();
            if (!token || !lost(token))
                rebuilt.append(element);
        }
        // Elements are only ever left out, so equal counts mean nothing changed; the field is then
        // not reset and no signal goes out.
        if (rebuilt.count() == elements.count())
            continue;
        field->setElements(rebuilt);
        if (field == formatField_)
            emit attachedPatternChanged(rebuilt);
    }
}

void ComVantorel_FerloPatternEditorController::customTokenModified(const TokenPtr& custom)
{
    if (customTokens_)
        tileCustomTokens();
    for (ComVantorel_FerloTokenField* field : {formatField_.data(), editField_}) {
        if (!field || !custom)
            continue;
        const Array elements = field->elements();
        for (const Value& element : elements) {
            const auto token = element.as<ComVantorel_FerloFormatToken>();
            // Compared by pointer: the source has to be the same object as the changed custom
            // token, not one of equal name.
            if (token && token->sourceFormatToken() == custom)
                token->setName(custom->name());
        }
        // Given its own pattern again, the field redraws the chips.
        field->setElements(elements);
        if (field == formatField_)
            emit attachedPatternChanged(elements);
    }
}

void ComVantorel_FerloPatternEditorController::setBeep(std::function<void()> beep)
{
    beep_ = std::move(beep);
}

void ComVantorel_FerloPatternEditorController::beep() const
{
    if (beep_)
        beep_();
    else
        QApplication::beep();
}

ComVantorel_FerloTokenField* ComVantorel_FerloPatternEditorController::sourceField() const
{
    return editField_ ? editField_ : formatField_.data();
}

// Builds the view from top to bottom, then fills it. The order at the end matters: the insert menu
// has to exist before setupDragTokens, which ends by filling it, and the pattern goes in last,
// when the subclass's views are made and can follow a change.
QWidget* ComVantorel_FerloPatternEditorController::makeView()
{
    auto* view = new QWidget;
    view_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    if (QWidget* top = makeTopView())
        layout->addWidget(top);
    instructionField_ = new QLabel(view);
    instructionField_->setWordWrap(true);
    auto* instructionRow = new QHBoxLayout;
    instructionRow->addWidget(instructionField_, 1);
    if (!helpAnchorName().isEmpty()) {
        helpButton_ = new QToolButton(view);
        helpButton_->setObjectName(QStringLiteral("helpButton"));
        helpButton_->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
        helpButton_->setText(QStringLiteral("?"));
        helpButton_->setToolTip(tr("Help"));
        helpButton_->setAccessibleName(tr("Help"));
        connect(helpButton_, &QToolButton::clicked, this, &ComVantorel_FerloPatternEditorController::help);
        instructionRow->addWidget(helpButton_, 0, Qt::AlignTop);
    }
    layout->addLayout(instructionRow);
    setInstructionText(instructionText_);

    editField_ = new ComVantorel_FerloTokenField(tokenClassName(), view);
    editField_->setObjectName(QStringLiteral("editField"));
    editField_->setAccessibleName(tr("Pattern"));
    editField_->setMinimumWidth(minimumEditWidth);
    editField_->tokenDelegate().setBeep([this] { beep(); });
    editField_->tokenDelegate().setAlsoAccepted(acceptedClasses());
    editField_->installEventFilter(this);
    editField_->viewport()->installEventFilter(this);
    connect(editField_, &platform::ui::TokenField::elementsChanged, this, [this] { textChanged(editField_); });
    layout->addWidget(editField_);
    layout->addSpacing(4);

    dragTokens_ = new ComVantorel_FerloTokenPalette(tokenClassName(), view);
    dragTokens_->setObjectName(QStringLiteral("dragTokenBox"));
    layout->addWidget(dragTokens_);
    tokenDivider_ = new QFrame(view);
    tokenDivider_->setFrameShape(QFrame::HLine);
    layout->addWidget(tokenDivider_);
    customTokens_ = new ComVantorel_FerloTokenPalette(tokenClassName(), view);
    customTokens_->setObjectName(QStringLiteral("customTokenView"));
    layout->addWidget(customTokens_);
    for (ComVantorel_FerloTokenPalette* palette : {dragTokens_, customTokens_}) {
        palette->setColumns(dragColumns);
        palette->setLineSpacing(dragLineSpacing);
        palette->prototype().tokenDelegate().setBeep([this] { beep(); });
        connect(palette, &ComVantorel_FerloTokenPalette::tokenActivated, this,
                &ComVantorel_FerloPatternEditorController::insertToken);
        // A click on a drag token leaves the keyboard, and so the caret the
        // token goes to, in the edit field (the popover would take it).
        palette->setFocusPolicy(Qt::ClickFocus);
        palette->setFocusProxy(editField_);
    }
    if (QWidget* bottom = makeBottomView())
        layout->addWidget(bottom);

    insertMenu_ = new platform::ui::ToolTipMenu(tr("Insert Element"), view);
    setCustomTokens(customTokenList_);
    setupDragTokens();
    editField_->setElements(objectValue_);
    return view;
}

QWidget* ComVantorel_FerloPatternEditorController::initialFirstResponder() const
{
    return editField_;
}

// Where the "anything" token is accepted it is taken from the match token class, before the
// editor's own table is asked, so the table need not list it.
platform::ObjectPtr ComVantorel_FerloPatternEditorController::dragToken(const QString& name) const
{
    if (name == ComVantorel_FerloMatchToken::anythingName && acceptsAnythingToken())
        return anythingToken();
    return tokenClass().tokenWithName(name);
}

platform::ObjectPtr ComVantorel_FerloPatternEditorController::anythingToken()
{
    return ComVantorel_FerloMatchToken::tokenWithName(ComVantorel_FerloMatchToken::anythingName);
}

// Empty also for an editor whose own class is the match token: its fields read that class already,
// so nothing is added.
QStringList ComVantorel_FerloPatternEditorController::acceptedClasses() const
{
    if (!acceptsAnythingToken() || tokenClassName() == ComVantorel_FerloMatchToken::archivedClassName())
        return {};
    return {ComVantorel_FerloMatchToken::archivedClassName()};
}

void ComVantorel_FerloPatternEditorController::setupDragTokens()
{
    QList<platform::ObjectPtr> tokens;
    for (const QString& name : dragTokenNames())
        if (platform::ObjectPtr token = dragToken(name))
            tokens.append(token);
    dragTokens_->setTokens(tokens);
    for (qsizetype i = 0; i < dragTokens_->count(); ++i)
        if (isAnythingToken(dragTokens_->field(i)->elements()))
            dragTokens_->field(i)->setToolTip(
                tr("Matches any text, including nothing. Use this to match an existing folder without specifying "
                   "the full name. Note that the folder cannot be created for you when using this."));
    tileCustomTokens();
}

// Refills the palette from the current list, hiding it and the divider when nothing is offered.
// The menu is rebuilt in either case, since its items are made from the palettes' fields. Needs
// the view, so callers that can run earlier test customTokens_ first.
void ComVantorel_FerloPatternEditorController::tileCustomTokens()
{
    QList<platform::ObjectPtr> tokens;
    if (usesCustomTokens() && customTokenList_) {
        for (const TokenPtr& custom : customTokenList_())
            if (platform::ObjectPtr offered = dragTokenForCustomToken(custom))
                tokens.append(offered);
        // The static casts hold only if dragTokenForCustomToken returns nothing but format tokens;
        // an override has to keep to that.
        std::sort(tokens.begin(), tokens.end(), [](const platform::ObjectPtr& a, const platform::ObjectPtr& b) {
            return std::static_pointer_cast<ComVantorel_FerloFormatToken>(a)->displayValue()
                 < std::static_pointer_cast<ComVantorel_FerloFormatToken>(b)->displayValue();
        });
    }
    customTokens_->setTokens(tokens);
    customTokens_->setVisible(!tokens.isEmpty());
    tokenDivider_->setVisible(!tokens.isEmpty());
    fillInsertMenu();
}

void ComVantorel_FerloPatternEditorController::fillInsertMenu()
{
    // Clearing deletes the menu's own actions, so images is collected afresh here and not kept
    // between calls.
    insertMenu_->clear();
    // Each item shows the token's chip as drawn in its drag field.
    QList<std::pair<QAction*, QImage>> images;
    const auto addItems = [this, &images](ComVantorel_FerloTokenPalette& palette) {
        for (qsizetype i = 0; i < palette.count(); ++i) {
            const Array elements = palette.field(i)->elements();
            const auto token = elements.isEmpty() ? nullptr : elements.at(0).as<ComVantorel_FerloFormatToken>();
            if (!token)
                continue;
            QAction* item = insertMenu_->addAction(token->labelText());
            item->setToolTip(token->helpText());
            connect(item, &QAction::triggered, this, [this, token] { insertToken(token); });
            images.append({item, palette.field(i)->imageForToken(token)});
        }
    };
    addItems(*dragTokens_);
    if (customTokens_->count() > 0) {
        insertMenu_->addSeparator();
        insertMenu_->addAction(tr("Custom Attributes"))->setEnabled(false);
        addItems(*customTokens_);
    }
    platform::ui::MenuImageStyle::setImages(*insertMenu_, images);
}

void ComVantorel_FerloPatternEditorController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    sourceView_ = sourceView;
    // As wide as the row's field, so that it covers it, yet no wider than
    // the room right of the field: a wider popover would be pushed sideways.
    int width = std::max(minimumEditWidth, sourceView && coversSourceField() ? sourceView->width() : 0);
    if (sourceView && window && coversSourceField()) {
        const int right = window->window()->width() - sourceView->mapTo(window->window(), QPoint(0, 0)).x()
                        - platform::ui::Popover::padding - platform::ui::PopoverPlacement::tailLength;
        // With the row's field 200 wide and right at 250, the width falls from 320 to 250; with
        // right at 150 it is 200. A field 500 wide keeps 500 wherever it sits, since the inner max
        // does not go below the field's own width.
        width = std::min(width, std::max(sourceView->width(), right));
    }
    editField_->setMinimumWidth(width);
    tileCustomTokens();
    // The caret moves from the row's field to the same place in the editor.
    const auto* source = qobject_cast<QTextEdit*>(sourceView);
    const int caret = source ? source->textCursor().position() : -1;
    if (caret >= 0) {
        QTextCursor cursor = editField_->textCursor();
        // The row's field can be longer than the editor's text, and QTextCursor refuses a position
        // past the end. Caret 12 with length 9 goes to 9.
        cursor.setPosition(std::min<int>(caret, int(editField_->stringLength())));
        editField_->setTextCursor(cursor);
    }
    editField_->sizeToFit();
    // Laid over the row's field, it has nothing to point at.
    popover()->setTailShown(!coversSourceField());
    // Placed again as the window changes size, it goes back over the row's field.
    if (coversSourceField())
        for (const auto signal : {&platform::ui::Popover::opened, &platform::ui::Popover::placed})
            connect(popover(), signal, this, &ComVantorel_FerloPatternEditorController::adjustPopover,
                    Qt::UniqueConnection);
}

void ComVantorel_FerloPatternEditorController::adjustPopover()
{
    platform::ui::Popover* overlay = popover();
    if (!overlay || !sourceView_ || !editField_ || !overlay->parentWidget())
        return;
    QWidget* window = overlay->parentWidget();
    // The edit field's place is read once the layouts have placed it.
    for (QWidget* laidOut : {static_cast<QWidget*>(overlay), view_.data()})
        if (laidOut && laidOut->layout())
            laidOut->layout()->activate();
    const QPoint source = sourceView_->mapTo(window, QPoint(0, 0));
    const QPoint edit = editField_->mapTo(window, QPoint(0, 0));
    // The popover is shifted by the gap between the two fields. At (100, 80), with the edit field
    // at (112, 120) and the row's field at (200, 150), it goes to (188, 110).
    QPoint origin = overlay->pos() + (source - edit);
    // An overlay cannot leave its window: near an edge it stays inside.
    origin.setX(std::clamp(origin.x(), 0, std::max(0, window->width() - overlay->width())));
    // The inner max keeps the upper bound from going negative when the popover is taller than the
    // window, as std::clamp requires a lower bound no greater than the upper; the popover then
    // sits at 0.
    origin.setY(std::clamp(origin.y(), 0, std::max(0, window->height() - overlay->height())));
    overlay->move(origin);
}

void ComVantorel_FerloPatternEditorController::insertToken(const platform::ObjectPtr& token)
{
    ComVantorel_FerloTokenField* field = editField_;
    if (!field || !token)
        return;
    // Read before setFocus, which would hide whether the user had a caret there.
    const bool editing = field->hasFocus();
    // A selection is not replaced: with positions 2 to 5 selected the token goes in at 5.
    const qsizetype at = editing ? qsizetype(field->textCursor().selectionEnd()) : field->stringLength();
    const Array inserted = field->tokenDelegate().elementsToInsert(Array{Value(token)}, at);
    field->setFocus(Qt::OtherFocusReason);
    field->insertElements(at, inserted);
    QTextCursor cursor = field->textCursor();
    // textChanged can filter the insertion and leave less than was inserted, so the target is
    // capped at the field's length.
    cursor.setPosition(int(std::min(at + platform::ui::TokenField::stringLengthOfElements(inserted),
                                    field->stringLength())));
    field->setTextCursor(cursor);
}

bool ComVantorel_FerloPatternEditorController::keepsToken(const Value& element) const
{
    // Only a match token can come from a field of another class here (the
    // clipboard and drops read no other); the editor's own class stays.
    const auto match = element.as<ComVantorel_FerloMatchToken>();
    if (!match || match->className() != ComVantorel_FerloMatchToken::archivedClassName()
        || tokenClassName() == ComVantorel_FerloMatchToken::archivedClassName())
        return true;
    return acceptsAnythingToken() && match->name() == ComVantorel_FerloMatchToken::anythingName;
}

Array ComVantorel_FerloPatternEditorController::filterObjects(const Array& elements)
{
    Array filtered;
    for (const Value& element : elements) {
        if (!element.isString()) {
            if (keepsToken(element))
                filtered.append(element);
            else
                beep();
            continue;
        }
        QString text = element.toString();
        const qsizetype before = text.size();
        // With "/" excluded, "a/b/c" shrinks from 5 characters to 3 and beeps once, not twice.
        text.removeIf([this](QChar c) { return excludedCharacters_.contains(c); });
        if (text.size() != before)
            beep();
        // A string emptied by the removal is still appended, so the number of elements falls only
        // by rejected tokens.
        filtered.append(Value(text));
    }
    return filtered;
}

void ComVantorel_FerloPatternEditorController::textChanged(ComVantorel_FerloTokenField* field)
{
    if (!field)
        return;
    // A row's field that only opens the editor shows the stored pattern as it is.
    if (filtering_ || field->hasClickAction() || field->isReadOnly()) {
        patternChanged();
        return;
    }
    const Array elements = field->elements();
    const Array filtered = filterObjects(elements);
    if (!filtered.isEqual(elements)) {
        // Setting the elements can raise elementsChanged and come back here; the flag sends that
        // inner call down the early return instead of filtering again.
        filtering_ = true;
        // Both the caret and the old length are read before setElements replaces the text. With
        // "/" excluded, typing it after "ab" gives caret 3 and length 3 against 2, so lost is 1
        // and the caret returns to 2. The clamp keeps it inside the text.
        const int caret = field->textCursor().position();
        const qsizetype lost = field->stringLength() - platform::ui::TokenField::stringLengthOfElements(filtered);
        field->setElements(filtered);
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(int(std::clamp<qsizetype>(caret - lost, 0, field->stringLength())));
        field->setTextCursor(cursor);
        filtering_ = false;
    }
    if (field == editField_)
        editField_->sizeToFit();
    patternChanged();
}

bool ComVantorel_FerloPatternEditorController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && editField_
        && (watched == editField_ || watched == editField_->viewport()))
        return showContextMenu(watched, event);
    return ComVantorel_FerloEditorController::eventFilter(watched, event);
}

// Returns false to let the field handle the event itself, for a click on a token that has its own
// menu; otherwise shows the standard menu with the insert submenu on top and returns true.
bool ComVantorel_FerloPatternEditorController::showContextMenu(QObject* watched, QEvent* event)
{
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    const QPoint inField = watched == editField_ ? menuEvent->pos()
                                                 : editField_->viewport()->mapTo(editField_, menuEvent->pos());
    // A token's own menu (its options) comes first.
    const qsizetype at = editField_->cursorForPosition(editField_->viewport()->mapFrom(editField_, inField)).position();
    // cursorForPosition gives the nearest gap between characters, so a click on the right half of
    // a token at 4 gives 5; trying 4 as well finds it.
    for (const qsizetype position : {at, at - 1}) {
        const platform::ObjectPtr token = editField_->tokenAt(position);
        // The rectangle test rules out clicks beside the token. The menu is made only to learn
        // whether there is one, and the unique_ptr deletes it at once.
        if (token && editField_->rectForToken(token).contains(inField)
            && std::unique_ptr<QMenu>(editField_->tokenDelegate().menuForToken(token, nullptr)))
            return false;
    }
    // The caller owns the standard menu. insertMenu_ is a child of the view, so deleting this menu
    // leaves it for the next time. exec returns only when the menu closes, so the unique_ptr does
    // not delete it early.
    std::unique_ptr<QMenu> menu(editField_->createStandardContextMenu());
    QAction* first = menu->actions().value(0);
    menu->insertMenu(first, insertMenu_);
    if (first)
        menu->insertSeparator(first);
    menu->exec(menuEvent->globalPos());
    return true;
}
