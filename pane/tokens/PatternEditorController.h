#pragma once

#include "pane/common/popover/EditorController.h"
#include "pane/tokens/TokenField.h"
#include "platform/core/Value.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class ComVantorel_FerloCustomTokenNotifier;
class ComVantorel_FerloFormatTokenClass;
class ComVantorel_FerloTokenPalette;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

// The popover editor of a pattern (strings and tokens of one token class):
// an instruction line, its own token field (the edit field) placed exactly
// over the row's field, a box of drag tokens (a click inserts the token at
// the caret, a drag carries it), a palette of the rule's custom tokens when
// the editor uses them, and an "Insert Element" submenu at the top of the
// edit field's menu. Subclasses give the token class, the drag tokens and
// the views above and below (bottomView: the live example).
//
// Values travel as a platform::Array in a QVariant. The editor is attached
// to the row's token field while the row exists (attachToField): the row's
// field then shows what the editor shows and shares its delegate, so drags
// and pastes behave alike in both.
//
// Typed and pasted text goes through filterObjects(): the excluded
// characters are deleted with one beep per shortened string.
class ComVantorel_FerloPatternEditorController : public ComVantorel_FerloEditorController {
    Q_OBJECT

public:
    using CustomTokens = ComVantorel_FerloTokenFieldDelegate::CustomTokens;

    explicit ComVantorel_FerloPatternEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloPatternEditorController() override;

    // The class the pattern's tokens belong to.
    virtual const ComVantorel_FerloFormatTokenClass& tokenClass() const = 0;
    QString tokenClassName() const;
    // The pasteboard type of the class ("...FormatTokenPboardType").
    QString pboardType() const;

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    platform::Array pattern() const { return objectValue().value<platform::Array>(); }

    void attachToField(ComVantorel_FerloTokenField* field);
    void detachFromField();
    ComVantorel_FerloTokenField* formatField() const { return formatField_; }

    const QString& instructionText() const { return instructionText_; }
    void setInstructionText(const QString& text);
    const QSet<QChar>& excludedCharacters() const { return excludedCharacters_; }
    void setExcludedCharacters(QSet<QChar> characters) { excludedCharacters_ = std::move(characters); }

    // The rule's custom tokens the row may use; none when unset.
    void setCustomTokens(CustomTokens customTokens);
    // The rule's custom tokens changed: the palette shows them anew.
    void customTokensChanged();
    // The rule's custom tokens changed elsewhere (their editors, a removed
    // row). Deleted: the palettes follow, and the row's field and the edit
    // field lose exactly the tokens standing for a deleted custom token or
    // for one the rule no longer has; everything else stays. Modified: the
    // tokens standing for `token` take its new name.
    void customTokensDeleted(const QList<ComVantorel_FerloFormatToken::TokenPtr>& deleted);
    void customTokenModified(const ComVantorel_FerloFormatToken::TokenPtr& token);
    // The sheet's notices reach customTokensDeleted and customTokenModified
    // while the editor is attached to a row's field (null: none do).
    void setTokenNotifier(ComVantorel_FerloCustomTokenNotifier* notifier);
    // The system beep unless set (tests count beeps).
    void setBeep(std::function<void()> beep);

    // Inserts `token` (a copy) at the edit field's caret when it has the
    // focus, else at the end of the pattern; the field takes the focus.
    void insertToken(const platform::ObjectPtr& token);
    // Strings lose the excluded characters; tokens of the editor's class
    // stay, the "anything" match token only where acceptsAnythingToken()
    // says so, and any other match token goes (with a beep).
    virtual platform::Array filterObjects(const platform::Array& elements);
    // Moves the open popover so that the edit field lies exactly over the
    // source field (same left and top edge), inside the window.
    void adjustPopover();

    // Made on the first run (null before).
    ComVantorel_FerloTokenField* editField() const { return editField_; }
    ComVantorel_FerloTokenPalette* dragTokenBox() const { return dragTokens_; }
    ComVantorel_FerloTokenPalette* customTokenView() const { return customTokens_; }
    QLabel* instructionField() const { return instructionField_; }
    // Beside the instruction when the editor has a help page; null before
    // the first run and for editors without one.
    QToolButton* helpButton() const { return helpButton_; }
    // "Insert Element": one item per drag token, then the custom tokens.
    QMenu* insertTokensMenu() const { return insertMenu_; }
    QWidget* view() const { return view_; }

signals:
    // A notice of the sheet changed the pattern of the attached field (its
    // row keeps that pattern now, with no editor open).
    void attachedPatternChanged(const platform::Array& pattern);

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    void prepForWindow(QWidget* window, QWidget* sourceView) override;

    // The drag tokens offered, in order (the names the class's table knows).
    virtual QStringList dragTokenNames() const = 0;
    virtual platform::ObjectPtr dragToken(const QString& name) const;
    virtual bool usesCustomTokens() const { return false; }
    // Whether the pattern takes the "anything" match token (offered among
    // the drag tokens by those that take it, and accepted when pasted or
    // dropped, though it is not of the editor's class).
    virtual bool acceptsAnythingToken() const { return false; }
    // The "anything" match token, with the words its tool tip needs.
    static platform::ObjectPtr anythingToken();
    // What the palette offers for one of the rule's custom tokens: here the
    // token that renders its value in a name pattern; null leaves it out.
    virtual platform::ObjectPtr dragTokenForCustomToken(const ComVantorel_FerloFormatToken::TokenPtr& custom) const;
    // Views above the instruction and below the drag tokens; none here.
    virtual QWidget* makeTopView() { return nullptr; }
    virtual QWidget* makeBottomView() { return nullptr; }
    // Whether the popover lies with its edit field exactly over the source
    // field (a row's pattern); the editors of one token of a pattern
    // (custom tokens, a date's parts, a dynamic tag) point at the token
    // instead, leaving the pattern in sight.
    virtual bool coversSourceField() const { return true; }
    // After every change of the edit field's or the row field's pattern.
    virtual void patternChanged() {}
    void beep() const;
    // The field edits go to: the edit field once made, else the row's.
    ComVantorel_FerloTokenField* sourceField() const;

private:
    void setupDragTokens();
    // Whether a pasted, dropped or typed token stays (see filterObjects).
    bool keepsToken(const platform::Value& element) const;
    // The token classes besides the editor's own its fields read.
    QStringList acceptedClasses() const;
    void tileCustomTokens();
    void fillInsertMenu();
    void textChanged(ComVantorel_FerloTokenField* field);
    // Part of attaching: the sheet's notices reach the attached editor.
    void observeNotifier();
    bool showContextMenu(QObject* watched, QEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<ComVantorel_FerloTokenField> formatField_;
    QPointer<QWidget> sourceView_;
    QPointer<QWidget> view_;
    ComVantorel_FerloTokenField* editField_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QLabel* instructionField_ = nullptr;
    ComVantorel_FerloTokenPalette* dragTokens_ = nullptr;
    QFrame* tokenDivider_ = nullptr;
    ComVantorel_FerloTokenPalette* customTokens_ = nullptr;
    QMenu* insertMenu_ = nullptr;
    QList<QMetaObject::Connection> fieldConnections_;
    QPointer<ComVantorel_FerloCustomTokenNotifier> notifier_;
    platform::Array objectValue_;
    QString instructionText_;
    QSet<QChar> excludedCharacters_;
    CustomTokens customTokenList_;
    std::function<void()> beep_;
    bool filtering_ = false;
};
