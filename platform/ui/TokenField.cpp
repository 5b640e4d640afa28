/*
 * Edits a value made of text and tokens as a text document in which a token is a single object
 * character. The character's format holds a number and tokens_ maps that number to the token, so
 * document positions equal positions in the value. Reading walks the document's fragments back
 * into elements; setting, replacing, pasting and dropping insert through insertElementsAtCursor().
 * The delegate supplies display strings, styles, menus and clipboard data. Keys and mouse presses
 * are offered to the token handling first and reach QTextEdit when that declines them. A click
 * action or a drag source makes the field passive.
 */
#include "platform/ui/TokenField.h"

#include "platform/ui/TokenChip.h"
#include "platform/ui/TokenFieldAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QDrag>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace platform::ui {

namespace {

// The format property that carries a token's key in tokens_; the format never holds the token
// itself.
constexpr int tokenIdProperty = QTextFormat::UserProperty + 1;
const QChar tokenCharacter = QChar::ObjectReplacementCharacter;

// Joins a string to a string before it, so text split over fragments or blocks comes out as one
// element: "ab" then "c" gives "abc", while after a token "c" starts a new element.
void appendElement(Array& elements, const Value& element)
{
    const qsizetype last = elements.count() - 1;
    if (element.isString() && last >= 0 && elements.at(last).isString())
        elements.replace(last, Value(elements.at(last).toString() + element.toString()));
    else
        elements.append(element);
}

// The part of `elements` in [position, position + length), strings cut where needed.
Array sliceElements(const Array& elements, qsizetype position, qsizetype length)
{
    // For "ab", a token, "cd" with position 1 and length 3, end is 4: "ab" gives "b" (1 to 2), the
    // token covers 2 to 3 and is taken whole, and "cd" gives "c" (3 to 4).
    Array slice;
    qsizetype at = 0;
    const qsizetype end = position + length;
    for (const Value& element : elements) {
        const qsizetype size = element.isString() ? element.toString().size() : 1;
        const qsizetype from = std::max(position, at);
        const qsizetype to = std::min(end, at + size);
        if (from < to)
            appendElement(slice, element.isString() ? Value(element.toString().mid(from - at, to - from)) : element);
        at += size;
    }
    return slice;
}

} // namespace

TokenField::TokenField(QWidget* parent)
    : QTextEdit(parent), ownDelegate_(std::make_unique<TokenFieldDelegate>()),
      chip_(std::make_unique<TokenChip>(*this))
{
    TokenFieldAccessible::install();
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    // Without this handler the layout could neither measure nor draw the token characters.
    document()->documentLayout()->registerHandler(TokenChip::objectType, chip_.get());
    // Text typed right after a chip would otherwise take the chip's format and
    // become a token. (With a selection, setting the format would restyle it.)
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& format) {
        // The empty format set here has no object type, so the signal it raises in turn stops at
        // this test.
        if (format.objectType() == TokenChip::objectType && !textCursor().hasSelection())
            setCurrentCharFormat(QTextCharFormat());
    });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // The height hint depends on the number of lines, which any edit may change. This runs for
        // edits made by code as well as for typing.
        updateGeometry();
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent change(this, displayText());
            QAccessible::updateAccessibility(&change);
        }
        emit elementsChanged();
    });
}

TokenField::~TokenField()
{
    // chip_ is a member and is destroyed before the base class part of the field, so the layout
    // gives up the handler while it still exists.
    document()->documentLayout()->unregisterHandler(TokenChip::objectType, chip_.get());
}

bool TokenField::event(QEvent* event)
{
    if (event->type() != QEvent::Paint || frameShape() == QFrame::NoFrame)
        return QTextEdit::event(event);
    // The frame, as a line edit's: the style's focus ring included, which
    // a plain text edit's frame does not show in every style.
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = frameRect();
    option.lineWidth = frameWidth();
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
    return true;
}

void TokenField::setDelegate(TokenFieldDelegate* delegate)
{
    delegate_ = delegate;
    // A new delegate may give other display strings and styles, and so other chip sizes. Marking
    // the whole document dirty makes the layout measure the chips again; a repaint alone would
    // keep the old widths.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

const TokenFieldDelegate& TokenField::effectiveDelegate() const
{
    return delegate_ ? *delegate_ : *ownDelegate_;
}

// ------------------------------------------------------------ value

Array TokenField::elements() const
{
    Array elements;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Each block after the first is preceded by the line break that divides them, which keeps
        // positions in the value equal to those in the document: two blocks "ab" and "cd" read as
        // "ab\ncd", 5 characters for 5 document positions.
        if (block != document()->begin())
            appendElement(elements, Value(QStringLiteral("\n")));
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.charFormat().objectType() != TokenChip::objectType) {
                appendElement(elements, Value(part.text()));
                continue;
            }
            const ObjectPtr token = tokenOfFormat(part.charFormat());
            // Neighbouring characters of equal format share one fragment, so a fragment may stand
            // for several tokens; one element is added per character.
            for (qsizetype i = 0; i < part.length(); ++i)
                elements.append(Value(token));
        }
    }
    return elements;
}

void TokenField::setElements(const Array& elements)
{
    // Turning undo off also drops the history. No undo step can then bring back a character whose
    // number has just gone from tokens_.
    document()->setUndoRedoEnabled(false);
    clear();
    tokens_.clear();
    QTextCursor cursor(document());
    insertElementsAtCursor(cursor, elements);
    document()->setUndoRedoEnabled(true);
    // After a token at the end the cursor would carry the chip's format into the next typed text.
    setCurrentCharFormat(QTextCharFormat());
}

void TokenField::replaceRange(qsizetype position, qsizetype length, const Array& elements)
{
    const qsizetype size = stringLength();
    // The range is cut to the value instead of being refused: with size 5, position 3 and length
    // 10 become position 3 and length 2.
    position = std::clamp<qsizetype>(position, 0, size);
    length = std::clamp<qsizetype>(length, 0, size - position);
    QTextCursor cursor(document());
    cursor.setPosition(int(position));
    cursor.setPosition(int(position + length), QTextCursor::KeepAnchor);
    // The edit block makes removal and insertion one undo step and one change notice, so listeners
    // do not see the value with the range merely removed.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertElementsAtCursor(cursor, elements);
    cursor.endEditBlock();
}

Array TokenField::elementsInRange(qsizetype position, qsizetype length) const
{
    return sliceElements(elements(), position, length);
}

void TokenField::insertElementsAtCursor(QTextCursor& cursor, const Array& elements)
{
    for (const Value& element : elements) {
        if (element.isString()) {
            // The empty format is given explicitly, as text inserted right behind a chip would
            // otherwise inherit the chip's format and read back as tokens.
            cursor.insertText(element.toString(), QTextCharFormat());
            continue;
        }
        const ObjectPtr token = element.toObject();
        if (!token)
            continue; // numbers, dates and the like are no part of a pattern
        QTextCharFormat format;
        format.setObjectType(TokenChip::objectType);
        format.setProperty(tokenIdProperty, rememberToken(token));
        cursor.insertText(QString(tokenCharacter), format);
    }
}

// Every insertion gets a number of its own, even for a token already present, so neighbouring
// chips differ in format. Entries stay when a chip is deleted, because undo may restore the
// character; only setElements() empties the map.
quint64 TokenField::rememberToken(const ObjectPtr& token)
{
    const quint64 id = nextTokenId_++;
    tokens_.insert(id, token);
    return id;
}

ObjectPtr TokenField::tokenOfFormat(const QTextFormat& format) const
{
    return tokens_.value(format.property(tokenIdProperty).toULongLong());
}

// ------------------------------------------------------------ geometry

qsizetype TokenField::stringLengthOfElements(const Array& elements)
{
    qsizetype length = 0;
    for (const Value& element : elements)
        length += element.isString() ? element.toString().size() : 1;
    return length;
}

qsizetype TokenField::stringLength() const
{
    // An empty document counts 1 character, which gives length 0.
    return document()->characterCount() - 1; // the document's closing paragraph separator
}

// Finds the first place when the same token stands in the value more than once.
qsizetype TokenField::stringIndexOfToken(const ObjectPtr& token) const
{
    if (!token)
        return notFound;
    // Document positions are the value's UTF-16 positions: walk the fragments, stop at the token.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.charFormat().objectType() == TokenChip::objectType && tokenOfFormat(part.charFormat()) == token)
                return part.position();
        }
    return notFound;
}

ObjectPtr TokenField::tokenAt(qsizetype position) const
{
    // The character is tested before the format, and the range before either. Callers may
    // therefore pass -1 or the length itself and get null, which the arrow keys and the mouse code
    // count on.
    if (position < 0 || position >= stringLength() || document()->characterAt(int(position)) != tokenCharacter)
        return nullptr;
    QTextCursor cursor(document());
    cursor.setPosition(int(position + 1)); // the format of the character before the cursor
    const QTextCharFormat format = cursor.charFormat();
    return format.objectType() == TokenChip::objectType ? tokenOfFormat(format) : nullptr;
}

QRect TokenField::rectForToken(const ObjectPtr& token) const
{
    const qsizetype position = stringIndexOfToken(token);
    if (position == notFound)
        return {};
    layOutWhileHidden();
    const QTextBlock block = document()->findBlock(int(position));
    const QTextLayout* layout = block.layout();
    const int inBlock = int(position) - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    if (!line.isValid())
        return {};
    // The object is one character wide, so its left and right edges are the cursor places before
    // and after it.
    const qreal left = line.cursorToX(inBlock);
    const qreal right = line.cursorToX(inBlock + 1);
    // Goes from line to document coordinates by the layout's position, then to the viewport by the
    // scroll offsets, and last to the field, whose frame lies outside the viewport. Callers with
    // viewport points must map them to the field before comparing.
    const QRectF inDocument = QRectF(left, line.y(), right - left, line.height()).translated(layout->position());
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect inViewport = inDocument.toAlignedRect().translated(-scrolled);
    return inViewport.translated(viewport()->mapTo(this, QPoint(0, 0)));
}

QImage TokenField::imageForToken(const ObjectPtr& token) const
{
    if (stringIndexOfToken(token) == notFound)
        return {};
    const TokenFieldDelegate& delegate = effectiveDelegate();
    const QString text = delegate.displayString(token);
    const QSizeF size = TokenChip::chipSize(font(), text, delegate.style(token));
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels but painted in logical ones: a 40 by 18 chip at ratio 2
    // gets 80 by 36 pixels, and the ratio set on the image scales the painting up.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    TokenChip::paint(painter, QRectF(QPointF(), size), text, delegate.style(token), palette(), false);
    return image;
}

// ------------------------------------------------------------ size

void TokenField::layOutWhileHidden() const
{
    // A hidden field gets its resize events only when shown, so its document
    // is not laid out at the field's width yet; geometry asked of it before
    // (a prototype's height, a chip's place) would read an empty layout.
    if (isVisible())
        return;
    // Setting the width lays the document out again, so it is done only when the width differs. A
    // visible field is left to its resize events.
    const qreal width = contentsRect().width();
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
}

int TokenField::lineCount() const
{
    layOutWhileHidden();
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    // A document without laid out lines still counts as one line.
    return std::max(1, lines);
}

int TokenField::heightForLines() const
{
    layOutWhileHidden();
    const int contents = qCeil(document()->size().height());
    // With a document 18.4 high and a frame of 1, this gives 19 + 2 = 21, unless minimumHeight_ is
    // larger.
    return std::max(minimumHeight_, contents + 2 * frameWidth());
}

int TokenField::oneLineWidth() const
{
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(font);
    const TokenFieldDelegate& delegate = effectiveDelegate();
    qreal width = 0;
    for (const Value& element : elements()) {
        if (element.isString())
            width += metrics.horizontalAdvance(element.toString());
        else if (const ObjectPtr token = element.toObject())
            width += TokenChip::chipSize(font, delegate.displayString(token), delegate.style(token)).width();
    }
    // Elements 40.3 wide in all, with a margin of 2, a frame of 1 and a cursor of 1, give 45 + 2 +
    // 1 = 48. Rounding up and leaving room for the cursor keep the last element from wrapping.
    return qCeil(width + 2 * document()->documentMargin()) + 2 * frameWidth() + cursorWidth();
}

void TokenField::sizeToFit()
{
    resize(width(), heightForLines());
}

QSize TokenField::sizeHint() const
{
    if (!dragSource_)
        return {QTextEdit::sizeHint().width(), heightForLines()};
    // A drag source is as wide as its token.
    return {oneLineWidth(), heightForLines()};
}

QSize TokenField::minimumSizeHint() const
{
    return {QTextEdit::minimumSizeHint().width(), heightForLines()};
}

void TokenField::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    updateGeometry(); // the lines, and so the height, follow the width
}

// ------------------------------------------------------------ behaviours

void TokenField::setClickAction(std::function<void()> action)
{
    clickAction_ = std::move(action);
    const bool passive = clickAction_ || dragSource_;
    setReadOnly(passive);
    // Comes after setReadOnly(), which sets interaction flags of its own and would leave the text
    // selectable by mouse. NoTextInteraction also keeps isReadOnly() true.
    setTextInteractionFlags(passive ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    viewport()->setCursor(clickAction_ ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TokenField::setDragSource(bool dragSource)
{
    dragSource_ = dragSource;
    // Tab reaches it; a click leaves the keyboard (and the caret) where the
    // user types, as a button of a palette does.
    setFocusPolicy(dragSource_ ? Qt::TabFocus : Qt::StrongFocus);
    setReadOnly(dragSource_ || clickAction_);
    setTextInteractionFlags(isReadOnly() ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    viewport()->setCursor(dragSource_ ? Qt::OpenHandCursor : Qt::IBeamCursor);
}

// True only when the selection is exactly one character and that is a token; otherwise `position`
// is left untouched.
bool TokenField::selectedTokenPosition(qsizetype* position) const
{
    const QTextCursor cursor = textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() != 1 || !tokenAt(cursor.selectionStart()))
        return false;
    *position = cursor.selectionStart();
    return true;
}

// Moves as Left and Right do, but selects a token on the way instead of jumping it. In "a", token,
// "b" with the caret at 1, Right selects 1 to 2, the next Right drops the selection at 2, and a
// third goes to 3.
bool TokenField::stepOverTokens(bool forward)
{
    QTextCursor cursor = textCursor();
    const bool hadSelection = cursor.hasSelection();
    const qsizetype from = forward ? cursor.selectionEnd() : cursor.selectionStart();
    const qsizetype length = stringLength();
    qsizetype token = forward ? from : from - 1;
    // Text is skipped here until a token or an end is reached. If no token lies that way, the
    // cursor stays as it was.
    if (isReadOnly()) { // only tokens take the selection
        while (token >= 0 && token < length && !tokenAt(token))
            token += forward ? 1 : -1;
    }
    if (tokenAt(token)) {
        cursor.setPosition(int(token));
        cursor.setPosition(int(token + 1), QTextCursor::KeepAnchor);
    } else if (!isReadOnly()) {
        // With a selection the caret goes to its edge, without a further step.
        const qsizetype step = hadSelection ? 0 : (forward ? 1 : -1);
        cursor.setPosition(int(std::clamp<qsizetype>(from + step, 0, length)));
    }
    setTextCursor(cursor);
    // Chips take their selected look from the field's text cursor when drawn, so a changed
    // selection needs a repaint.
    viewport()->update();
    return true;
}

bool TokenField::openMenuForTokenAt(qsizetype position)
{
    const ObjectPtr token = tokenAt(position);
    TokenFieldDelegate* delegate = delegate_ ? delegate_ : ownDelegate_.get();
    QMenu* menu = token ? delegate->menuForToken(token, this) : nullptr;
    if (!menu)
        return false;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The token is selected first, which shows what the menu is for.
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(position));
    cursor.setPosition(int(position + 1), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    const QRect chip = rectForToken(token);
    // Emitted before popup(), so a listener gets the menu before it is shown.
    emit tokenMenuOpened(position, menu);
    menu->popup(mapToGlobal(chip.isEmpty() ? QPoint(0, height()) : chip.bottomLeft()));
    return true;
}

bool TokenField::handleTokenKey(QKeyEvent* event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool press = enter || key == Qt::Key_Space;
    // A passive field answers Space and Return as a button would, so this comes before the
    // handling of tokens.
    if ((clickAction_ || dragSource_) && press && event->modifiers() == Qt::NoModifier) {
        if (clickAction_)
            clickAction_();
        else
            emit activated();
        return true;
    }
    qsizetype position = notFound;
    const bool onToken = selectedTokenPosition(&position);
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        // Without a selected token, the one just before the caret is meant. At the start this
        // gives -1, for which no menu opens; the key is used up all the same.
        if (!onToken)
            position = textCursor().position() - 1;
        openMenuForTokenAt(position);
        return true;
    }
    if (press && onToken && event->modifiers() == Qt::NoModifier) {
        emit tokenEditRequested(position);
        return true;
    }
    if (enter) { // a pattern has one line; Return belongs to the window's default button
        // Ignoring the event passes it on to the parent widget, while returning true keeps
        // QTextEdit from inserting a line break.
        event->ignore();
        return true;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && event->modifiers() == Qt::NoModifier
        && !clickAction_)
        return stepOverTokens(key == Qt::Key_Right);
    return false;
}

void TokenField::keyPressEvent(QKeyEvent* event)
{
    if (!handleTokenKey(event))
        QTextEdit::keyPressEvent(event);
}

void TokenField::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    if (clickAction_) {
        event->accept();
        clickAction_();
        return;
    }
    if (dragSource_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
        event->accept();
        return;
    }
    // A press on a chip is kept from QTextEdit, which would start its own selection or drag with
    // it.
    if (!pressChip(event))
        QTextEdit::mousePressEvent(event);
}

void TokenField::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Selecting a "word" means nothing on a chip; a quick second press on it
    // may start a drag as the first could.
    if (clickAction_ || dragSource_ || !pressChip(event))
        QTextEdit::mouseDoubleClickEvent(event);
}

// The text control would drag only past the desktop's (larger) distance
// and, on a chip not yet selected, would start a text selection instead.
bool TokenField::pressChip(QMouseEvent* event)
{
    if (isReadOnly() || event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return false;
    const QPoint inViewport = event->position().toPoint();
    const QPoint inField = viewport()->mapTo(this, inViewport);
    const qsizetype at = cursorForPosition(inViewport).position();
    // The cursor position is the gap nearest the pointer: on the right half of a chip at 3 it is
    // 4, so the character before it is tried too. The rectangle check then turns down presses
    // beside the chip.
    for (const qsizetype position : {at, at - 1}) {
        const ObjectPtr token = tokenAt(position);
        if (!token || !rectForToken(token).contains(inField))
            continue;
        QTextCursor cursor = textCursor();
        // A chip already inside the selection leaves it alone, so that the whole selection can be
        // dragged.
        if (position < cursor.selectionStart() || position >= cursor.selectionEnd()) {
            cursor.setPosition(int(position));
            cursor.setPosition(int(position + 1), QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            viewport()->update();
        }
        pressed_ = true;
        pressPosition_ = inViewport;
        event->accept();
        return true;
    }
    return false;
}

void TokenField::mouseMoveEvent(QMouseEvent* event)
{
    if (clickAction_)
        return;
    if (!dragSource_ && !pressed_)
        return QTextEdit::mouseMoveEvent(event);
    const QPoint moved = event->position().toPoint() - pressPosition_;
    // The larger of the two distances counts: a move by (-5, 2) is 5. The threshold itself does
    // not yet start a drag.
    if (pressed_ && std::max(std::abs(moved.x()), std::abs(moved.y())) > dragThreshold) {
        // Cleared before the drag runs, so later moves do not start a second one and a release
        // does not count as a click.
        pressed_ = false;
        if (dragSource_)
            startDrag();
        else
            dragSelection();
    }
}

void TokenField::mouseReleaseEvent(QMouseEvent* event)
{
    if (clickAction_)
        return;
    if (!dragSource_ && !pressed_)
        return QTextEdit::mouseReleaseEvent(event);
    // Still pressed means no drag began: for a drag source that is a click. On a chip the release
    // is kept from QTextEdit, as its press was.
    if (pressed_) {
        pressed_ = false;
        if (dragSource_)
            emit activated();
    }
}

void TokenField::contextMenuEvent(QContextMenuEvent* event)
{
    if (clickAction_) {
        if (isEnabled())
            clickAction_();
        return;
    }
    // Mouse menus arrive through the viewport, keyboard ones at the field itself.
    const bool fromViewport = event->reason() == QContextMenuEvent::Mouse;
    const QPoint inViewport = fromViewport ? event->pos() : viewport()->mapFrom(this, event->pos());
    const qsizetype at = cursorForPosition(inViewport).position();
    for (const qsizetype position : {at, at - 1}) {
        const ObjectPtr token = tokenAt(position);
        if (token && rectForToken(token).contains(viewport()->mapTo(this, inViewport)) && openMenuForTokenAt(position))
            return;
    }
    QTextEdit::contextMenuEvent(event);
}

std::unique_ptr<QMimeData> TokenField::dragMimeData() const
{
    auto mime = std::make_unique<QMimeData>();
    effectiveDelegate().writeElements(elements(), *mime);
    // Null when the delegate wrote no format at all; startDrag() then starts nothing.
    return mime->formats().isEmpty() ? nullptr : std::move(mime);
}

void TokenField::startDrag()
{
    std::unique_ptr<QMimeData> mime = dragMimeData();
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime.release());
    drag->setPixmap(grab());
    drag->setHotSpot(pressPosition_);
    // The result is not looked at: a drag source keeps its token whether the drop copied or moved
    // it.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TokenField::dragSelection()
{
    // Start and length are noted before the drag, since the field's cursor may have changed by the
    // time exec() returns.
    const QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype length = cursor.selectionEnd() - start;
    // The text control sees its events as the viewport's: a drag from there
    // is its own.
    auto* drag = new QDrag(viewport());
    drag->setMimeData(createMimeDataFromSelection());
    const ObjectPtr token = length == 1 ? tokenAt(start) : nullptr;
    if (token) {
        drag->setPixmap(QPixmap::fromImage(imageForToken(token)));
        // Both points are in viewport coordinates: a press at (30, 10) on a chip at (25, 4) gives
        // (5, 6), so the chip stays under the pointer where it was gripped.
        drag->setHotSpot(pressPosition_ - viewport()->mapFrom(this, rectForToken(token).topLeft()));
    }
    // A drop in this field moves the selection itself (the text control
    // takes out what its own drag carried); elsewhere in the program a move
    // takes it out here. Another program's drop leaves the field as it was.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    QObject* target = drag->target();
    if (action == Qt::MoveAction && target && target != this && target != viewport())
        removeRange(start, length);
}

// ------------------------------------------------------------ clipboard and drops

QMimeData* TokenField::createMimeDataFromSelection() const
{
    // Serves copying and cutting as well as dragSelection(). The caller takes ownership of the
    // result.
    const QTextCursor cursor = textCursor();
    auto* mime = new QMimeData;
    effectiveDelegate().writeElements(
        elementsInRange(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()), *mime);
    return mime;
}

bool TokenField::canInsertFromMimeData(const QMimeData* source) const
{
    return source && effectiveDelegate().canReadElements(*source);
}

void TokenField::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    TokenFieldDelegate* delegate = delegate_ ? delegate_ : ownDelegate_.get();
    QTextCursor cursor = textCursor();
    const Array read = delegate->readElements(*source);
    // Data that yields no elements leaves the selection in place.
    if (read.isEmpty())
        return;
    // The delegate is asked before the selection is removed, and is told where the elements will
    // land.
    const Array inserted = delegate->elementsToInsert(read, cursor.selectionStart());
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertElementsAtCursor(cursor, inserted);
    cursor.endEditBlock();
    // `cursor` is a copy; setting it back puts the caret behind what was inserted.
    setTextCursor(cursor);
}

} // namespace platform::ui
