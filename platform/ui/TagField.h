#pragma once

#include "platform/ui/CompletionPopup.h"
#include "platform/ui/TokenField.h"

#include <QIcon>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace platform::ui {

// A token field for tags: each tag is a token (TagToken) and text typed
// between them becomes tags on a comma, on Enter or when the field loses
// the focus. Below the field a completion list offers the known tags
// (setTagSource) that the field does not already hold: all of them while
// nothing is typed, else those that start with the typed text, ignoring case.
//
// While nothing is typed (the list is not filtered) a subclass may put
// rows of its own before the tags (extraCompletionRows), among them
// dividers, which can never be selected: the arrow keys step over them.
// Row indexes count those extra rows first; tagForCompletionRow() answers
// a tag only for a tag row.
//
// The list is a child of the field's window laid over it below the field
// (not a window of its own), so the field keeps the keyboard: Down and Up
// move the selection (Down opens the list), Enter chooses the selected row,
// Escape closes the list.
class TagField : public TokenField {
    Q_OBJECT

public:
    // A row of a subclass before the tags.
    using ExtraRow = CompletionPopup::Row;
    using TagSource = std::function<QStringList()>;

    explicit TagField(QWidget* parent = nullptr);
    ~TagField() override;

    void setTagSource(TagSource source) { tagSource_ = std::move(source); }

    // The value with each tag token as its name (other tokens as they are).
    Array tagValue() const;
    // Strings become tag tokens; other elements stay tokens.
    void setTagValue(const Array& value);
    // The tag names the field holds.
    QStringList tagNames() const;

    // ---- typing

    // The text typed and not yet made a tag (trimmed).
    QString typedText() const;
    // Makes the typed text tags, split at commas; nothing when none is typed.
    void tokenizeTypedText();
    // Replaces the typed text with `elements` (where it starts, else at the
    // caret, else at the end); answers where the first element went.
    qsizetype insertInPlaceOfTypedText(const Array& elements);

    // ---- the completion list

    bool isCompletionFiltered() const { return !typedText().isEmpty(); }
    // The known tags the list offers, in the source's order.
    QStringList completionTags() const;
    // Extra rows shown before the tags (none while filtered).
    int extraRowCount() const;
    int completionItemCount() const;
    // The tag of a row; empty for an extra row or a row out of range.
    QString tagForCompletionRow(int row) const;
    bool isDividerRow(int row) const;

    void showCompletions();
    void closeCompletions();
    bool isShowingCompletions() const;
    QListView* completionView() const { return popup_->view(); }
    // -1 when none is selected.
    int selectedCompletionRow() const;
    // Selects `row` (never a divider: nothing then); -1 deselects.
    void selectCompletionRow(int row);
    // Moves the selection by `step` rows, stepping over dividers; stays at the ends.
    void moveCompletionSelection(int step);
    // As a click on `row` does: an extra row goes to extraRowChosen(), a tag
    // replaces the typed text.
    void chooseCompletionRow(int row);
    // Fills the list anew (after the known tags or the extra rows changed).
    void reloadCompletions();

protected:
    virtual QList<ExtraRow> extraCompletionRows() const { return {}; }
    virtual void extraRowChosen(int row) { (void)row; }
    // Before typed text becomes tags (`typed` is not empty).
    virtual void aboutToTokenize(const QString& typed) { (void)typed; }

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool handleCompletionKey(QKeyEvent* event);
    QList<ExtraRow> shownExtraRows() const;

    TagSource tagSource_;
    CompletionPopup* popup_ = nullptr;
};

} // namespace platform::ui
