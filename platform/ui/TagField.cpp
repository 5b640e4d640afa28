/*
 * Keeps a mix of tag tokens and typed strings in the token field and turns the strings into tags.
 * Keys go to the completion popup first, then to the tokenizing keys, then to TokenField; when
 * that last step changes the typed text, the completion list is shown anew. Tokenizing and
 * choosing a row both rebuild the whole element array, set it and then put the caret back. The row
 * methods work out the list from the current text on each call, so a row index holds only until
 * the text or the tags change.
 */
#include "platform/ui/TagField.h"

#include "platform/ui/TagToken.h"

#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>

namespace platform::ui {

namespace {

// Tags of a typed text: split at commas, trimmed, empty ones dropped.
Array tagTokensOf(const QString& text)
{
    Array tokens;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            tokens.append(Value(ObjectPtr(TagToken::withName(name))));
    }
    return tokens;
}

} // namespace

TagField::TagField(QWidget* parent)
    : TokenField(parent), popup_(new CompletionPopup(this, QStringLiteral("tagCompletions"), tr("Tag suggestions")))
{
    connect(popup_, &CompletionPopup::rowChosen, this, &TagField::chooseCompletionRow);
    // What is offered depends on what the field holds, so an open list is refilled on a change; a
    // closed one can wait, as showCompletions() reloads it.
    connect(this, &TokenField::elementsChanged, this, [this] {
        if (isShowingCompletions())
            reloadCompletions();
    });
}

TagField::~TagField() = default;

// Text not yet tokenized counts too: a token x followed by the typed text "a, b" gives x, a, b,
// without changing the field.
Array TagField::tagValue() const
{
    Array value;
    for (const Value& element : elements()) {
        if (element.isString()) {
            for (const Value& token : tagTokensOf(element.toString()))
                value.append(Value(token.as<TagToken>()->name()));
        } else if (const auto tag = element.as<TagToken>()) {
            value.append(Value(tag->name()));
        } else {
            value.append(element);
        }
    }
    return value;
}

void TagField::setTagValue(const Array& value)
{
    // Empty names are dropped, and so is an element that is neither a string nor an object.
    Array tokens;
    for (const Value& element : value) {
        // A stored name is one tag, commas and all.
        if (element.isString()) {
            if (!element.toString().isEmpty())
                tokens.append(Value(ObjectPtr(TagToken::withName(element.toString()))));
        } else if (element.isObject())
            tokens.append(element);
    }
    setElements(tokens);
}

QStringList TagField::tagNames() const
{
    QStringList names;
    for (const Value& element : tagValue())
        if (element.isString())
            names.append(element.toString());
    return names;
}

// Joins the runs of text from between all tokens, so only the outer ends are trimmed; text of
// spaces alone counts as nothing typed.
QString TagField::typedText() const
{
    QString typed;
    for (const Value& element : elements())
        if (element.isString())
            typed += element.toString();
    return typed.trimmed();
}

void TagField::tokenizeTypedText()
{
    const QString typed = typedText();
    if (typed.isEmpty())
        return;
    aboutToTokenize(typed);
    // Each run of text becomes tags where it stands; the caret follows the
    // tags made of the run it was in.
    const qsizetype caret = textCursor().position();
    // Counts positions in the old content, where a token takes one and text one per character;
    // newCaret counts elements of the new value, all of them tokens. With a token, then "a,b" and
    // the caret at 2, the run ends at 4 and has made two tags, so the caret goes to 3.
    qsizetype oldAt = 0;
    qsizetype newCaret = -1;
    Array value;
    for (const Value& element : elements()) {
        if (!element.isString()) {
            // Catches a caret with no run of text right before it, as at the start or between two
            // tokens.
            if (newCaret < 0 && caret <= oldAt)
                newCaret = value.count();
            value.append(element);
            ++oldAt;
            continue;
        }
        for (const Value& tag : tagTokensOf(element.toString()))
            value.append(tag);
        oldAt += element.toString().size();
        if (newCaret < 0 && caret <= oldAt)
            newCaret = value.count();
    }
    setElements(value);
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(newCaret < 0 ? value.count() : newCaret));
    setTextCursor(cursor);
}

qsizetype TagField::insertInPlaceOfTypedText(const Array& inserted)
{
    Array kept;
    qsizetype at = -1;
    for (const Value& element : elements()) {
        if (element.isString()) {
            // The first run marks the place and later runs just drop out: A, "re", B, "x" keeps A
            // and B with the place at 1, so inserting T gives A, T, B.
            if (at < 0)
                at = kept.count();
            continue;
        }
        kept.append(element);
    }
    if (at < 0) {
        // Nothing typed: the caret says where, counted in tokens.
        const qsizetype caret = textCursor().position();
        at = std::clamp<qsizetype>(caret, 0, kept.count());
    }
    Array value;
    for (qsizetype i = 0; i < kept.count(); ++i) {
        if (i == at)
            for (const Value& element : inserted)
                value.append(element);
        value.append(kept.at(i));
    }
    // The loop above stops before kept.count(), so an insertion at the end, or into a field
    // without tokens, happens here.
    if (at >= kept.count())
        for (const Value& element : inserted)
            value.append(element);
    setElements(value);
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(std::min(at + inserted.count(), stringLength())));
    setTextCursor(cursor);
    return at;
}

QStringList TagField::completionTags() const
{
    const QStringList known = tagSource_ ? tagSource_() : QStringList();
    // tagNames() includes the typed text, so typing "red" in full takes red off the list while
    // reddish stays.
    const QStringList held = tagNames();
    const QString typed = typedText();
    QStringList offered;
    for (const QString& tag : known) {
        if (tag.isEmpty() || held.contains(tag) || offered.contains(tag))
            continue;
        if (typed.isEmpty() || tag.startsWith(typed, Qt::CaseInsensitive))
            offered.append(tag);
    }
    return offered;
}

// Row counts, divider tests and the list's contents all take the extra rows from here, so they
// shift together when typing starts or ends.
QList<TagField::ExtraRow> TagField::shownExtraRows() const
{
    return isCompletionFiltered() ? QList<ExtraRow>() : extraCompletionRows();
}

int TagField::extraRowCount() const { return int(shownExtraRows().size()); }

int TagField::completionItemCount() const { return extraRowCount() + int(completionTags().size()); }

QString TagField::tagForCompletionRow(int row) const
{
    const QStringList tags = completionTags();
    // With two extra rows, row 3 is the tag at index 1; an extra row gives a negative index and so
    // an empty string.
    const int index = row - extraRowCount();
    return index >= 0 && index < tags.size() ? tags.at(index) : QString();
}

bool TagField::isDividerRow(int row) const
{
    const QList<ExtraRow> rows = shownExtraRows();
    return row >= 0 && row < rows.size() && rows.at(row).divider;
}

void TagField::reloadCompletions()
{
    QList<ExtraRow> rows = shownExtraRows();
    for (const QString& tag : completionTags())
        rows.append({tag, QIcon(), false});
    popup_->setRows(rows);
}

void TagField::showCompletions()
{
    reloadCompletions();
    popup_->show();
}

void TagField::closeCompletions()
{
    popup_->close();
}

bool TagField::isShowingCompletions() const { return popup_->isShowing(); }

int TagField::selectedCompletionRow() const { return popup_->selectedRow(); }

void TagField::selectCompletionRow(int row) { popup_->selectRow(row); }

void TagField::moveCompletionSelection(int step) { popup_->moveSelection(step); }

void TagField::chooseCompletionRow(int row)
{
    if (row < 0 || row >= completionItemCount() || isDividerRow(row))
        return;
    if (row < extraRowCount()) {
        extraRowChosen(row);
        return;
    }
    // Read before the insertion, which removes the typed text and with it changes what the rows
    // stand for.
    const QString tag = tagForCompletionRow(row);
    if (tag.isEmpty())
        return;
    insertInPlaceOfTypedText({Value(ObjectPtr(TagToken::withName(tag)))});
    // The list is no longer filtered, so extra rows may be back and the old row index could point
    // at something else; the selection is cleared.
    if (isShowingCompletions()) {
        reloadCompletions();
        selectCompletionRow(-1);
    }
}

bool TagField::handleCompletionKey(QKeyEvent* event)
{
    // The popup comes first so that Enter can choose a selected row before it is taken as the end
    // of the typed text.
    if (popup_->handleKey(event, [this] { showCompletions(); }))
        return true;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with nothing typed is left to TokenField.
        if (typedText().isEmpty())
            return false;
        tokenizeTypedText();
        return true;
    // Taken even when nothing is typed, so the key itself never puts a comma into the text.
    case Qt::Key_Comma:
        tokenizeTypedText();
        return true;
    default:
        return false;
    }
}

void TagField::keyPressEvent(QKeyEvent* event)
{
    // A field that cannot be typed into leaves its keys to TokenField, with no completion or
    // tokenizing.
    if (hasClickAction() || isDragSource() || isReadOnly())
        return TokenField::keyPressEvent(event);
    if (handleCompletionKey(event)) {
        event->accept();
        return;
    }
    // Comparing before and after keeps keys that only move the caret from opening the list.
    const QString before = typedText();
    TokenField::keyPressEvent(event);
    if (typedText() != before)
        showCompletions();
}

void TagField::focusOutEvent(QFocusEvent* event)
{
    // A context menu taking the focus for a moment does not end the typing.
    if (event->reason() != Qt::PopupFocusReason) {
        tokenizeTypedText();
        closeCompletions();
    }
    TokenField::focusOutEvent(event);
}

void TagField::hideEvent(QHideEvent* event)
{
    // The list is a child of the window, not of the field, so hiding the field would leave it on
    // screen.
    closeCompletions();
    TokenField::hideEvent(event);
}

} // namespace platform::ui
