#pragma once

#include "platform/core/Value.h"
#include "platform/ui/TokenFieldDelegate.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace platform::ui {

class TokenChip;

// A text field whose value is a sequence of strings and tokens. Each token
// is one object character (U+FFFC) of the document, drawn as a chip
// (TokenChip), so every position and length counts UTF-16 units: a string
// counts its units, a token one.
//
// The delegate supplies what the field shows and carries of its tokens
// (display and editing strings, styles, menus, clipboard and drag data); the
// field does not own it. Without one, tokens show their description.
//
// Three ways of use:
// - editable (the default): typing, copying, pasting, dragging and dropping
//   strings and tokens;
// - with a click action: the field is a button; a click (any button), or
//   Enter or Space while it has the focus, runs the action and nothing is
//   edited. Tab still gives it the focus without running the action, so
//   that the focus can come back to it from the editor the action opens;
// - as a drag source (setDragSource): read-only, one press without moving
//   more than dragThreshold emits activated(), a longer move drags the whole
//   value as one item. Tab gives it the focus, a click does not.
//
// Pointer, when editable: a press on a chip selects its token (or keeps a
// selection it is part of); moved more than dragThreshold, the selection is
// dragged: let go elsewhere in the field, it moves there; let go on another
// widget of the program that takes it as a move, it leaves the field; let
// go without moving that far, nothing but the selection changes. A second
// press soon after (a double click) on a chip does the same.
//
// A framed field draws its frame as a line edit does, so that it shows the
// focus as the text fields beside it do.
//
// Keyboard: the field takes the focus (Tab leaves it). Left and Right step
// over strings a character at a time and select each token they reach;
// Enter or Space on a selected token asks for its editor
// (tokenEditRequested); the menu key or Shift+F10 opens the menu of the
// selected token, or the one before the caret. Accessibility reads the
// field's text with each token by its display string.
class TokenField : public QTextEdit {
    Q_OBJECT

public:
    static constexpr qsizetype notFound = -1;
    // A press that moves no farther than this (in pixels) is a click.
    static constexpr int dragThreshold = 2;

    explicit TokenField(QWidget* parent = nullptr);
    ~TokenField() override;

    void setDelegate(TokenFieldDelegate* delegate);
    TokenFieldDelegate* delegate() const { return delegate_; }
    // The delegate, or the built-in one when none is set.
    const TokenFieldDelegate& effectiveDelegate() const;

    // ---- value

    // Strings and tokens in order; neighbouring strings come back joined.
    Array elements() const;
    void setElements(const Array& elements);
    // Inserts at `position` (clamped to the value), replacing `length` units.
    void replaceRange(qsizetype position, qsizetype length, const Array& elements);
    void insertElements(qsizetype position, const Array& elements) { replaceRange(position, 0, elements); }
    void removeRange(qsizetype position, qsizetype length) { replaceRange(position, length, {}); }
    // The elements in [position, position + length).
    Array elementsInRange(qsizetype position, qsizetype length) const;

    // ---- geometry of tokens

    // UTF-16 units of `elements`: a string its own, anything else one.
    static qsizetype stringLengthOfElements(const Array& elements);
    qsizetype stringLength() const;
    // Where `token` (found by identity) stands in the value, or notFound.
    qsizetype stringIndexOfToken(const ObjectPtr& token) const;
    // The token at `position`, or null when a string character is there.
    ObjectPtr tokenAt(qsizetype position) const;
    // The token's chip in the field's own coordinates; empty when absent.
    QRect rectForToken(const ObjectPtr& token) const;
    // The token's chip drawn alone (at the field's device pixel ratio); null when absent.
    QImage imageForToken(const ObjectPtr& token) const;

    // ---- size

    // Heights follow the lines of the value, never below the minimum height
    // (the height the field had when made, or set here).
    void setMinimumFieldHeight(int height) { minimumHeight_ = height; }
    int heightForLines() const;
    // The width that shows the whole value on one line: its strings and
    // chips in the field's font, the document's margins, the frame and the
    // caret. Measured, not laid out, so it holds at any width the field has.
    int oneLineWidth() const;
    int lineCount() const;
    // Sets the height to heightForLines(); the top edge stays.
    void sizeToFit();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // ---- behaviours

    void setClickAction(std::function<void()> action);
    bool hasClickAction() const { return bool(clickAction_); }
    void setDragSource(bool dragSource);
    bool isDragSource() const { return dragSource_; }
    // What a drag of the whole value carries: every type the delegate
    // writes; null when it writes none (nothing is dragged then).
    std::unique_ptr<QMimeData> dragMimeData() const;

    // ---- what chips and accessibility read

    ObjectPtr tokenOfFormat(const QTextFormat& format) const;
    QString displayText() const { return effectiveDelegate().displayText(elements()); }

    // Opens the menu of the token at `position` (when it has one) below its chip.
    bool openMenuForTokenAt(qsizetype position);

signals:
    // The user asked to edit the token at `position` (Enter or Space).
    void tokenEditRequested(qsizetype position);
    // A token's menu was opened; `menu` is owned by the field until it closes.
    void tokenMenuOpened(qsizetype position, QMenu* menu);
    // A drag source was clicked.
    void activated();
    // The value changed by the user or by code.
    void elementsChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void layOutWhileHidden() const;
    bool stepOverTokens(bool forward);
    bool selectedTokenPosition(qsizetype* position) const;
    bool handleTokenKey(QKeyEvent* event);
    void startDrag();
    bool pressChip(QMouseEvent* event);
    void dragSelection();
    void insertElementsAtCursor(QTextCursor& cursor, const Array& elements);
    quint64 rememberToken(const ObjectPtr& token);

    TokenFieldDelegate* delegate_ = nullptr;
    std::unique_ptr<TokenFieldDelegate> ownDelegate_;
    std::unique_ptr<TokenChip> chip_;
    QHash<quint64, ObjectPtr> tokens_;
    quint64 nextTokenId_ = 1;
    int minimumHeight_ = 0;
    std::function<void()> clickAction_;
    bool dragSource_ = false;
    QPoint pressPosition_;
    bool pressed_ = false;
};

} // namespace platform::ui
