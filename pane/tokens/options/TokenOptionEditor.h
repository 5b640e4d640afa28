#pragma once

#include "model/tokens/FormatToken.h"
#include "pane/common/popover/EditorController.h"
#include "platform/ui/TokenField.h"

#include <QPointer>

#include <functional>

namespace platform::ui {
class Int64SpinBox;
}


// The base of the popovers that set one option of one token of a pattern
// (digits, default text, date or number offset, list item, replacements).
// The popover points at the token's chip in its field, opening below it,
// or opens beside the whole field while the token is not shown; either way
// the field stays in sight.
//
// The editor never changes the token it was opened on: a pattern's tokens
// may be shared with other patterns or with a class's prototypes, so an
// edit in place would change them all. On close it hands back a copy with
// the option set, and only when that copy differs from the token; the
// caller puts it in the token's place (replaceTokenInField).
class ComVantorel_FerloTokenOptionEditor : public ComVantorel_FerloEditorController {
    Q_OBJECT

public:
    using TokenPtr = ComVantorel_FerloFormatToken::TokenPtr;
    // `edited` is the changed copy of `original`.
    using TokenCloseBlock = std::function<void(const TokenPtr& original, const TokenPtr& edited)>;

    using ComVantorel_FerloEditorController::ComVantorel_FerloEditorController;

    // Opens the editor on `token` of `sourceField`, in `window`. Opened
    // while open, it first hands back the edit of the former token.
    void runForToken(QWidget* window, platform::ui::TokenField* sourceField, const TokenPtr& token,
                     TokenCloseBlock closeBlock);
    // A copy of `token` with the editor's value set (what closing hands back).
    TokenPtr editedCopyOf(const ComVantorel_FerloFormatToken& token) const;
    // Puts `edited` where `original` stands in `field`; false (and nothing
    // changes) when the token is no longer there.
    static bool replaceTokenInField(platform::ui::TokenField* field, const TokenPtr& original, const TokenPtr& edited);

protected:
    // Shows the token's option in the controls.
    virtual void takeValueFromToken(const ComVantorel_FerloFormatToken& token) = 0;
    // Takes what is typed and not yet confirmed, as closing does.
    virtual void commitTypedText() {}
    // Sets the editor's value as the token's option.
    virtual void applyValueToToken(ComVantorel_FerloFormatToken& token) const = 0;

    void prepForWindow(QWidget* window, QWidget* sourceView) override;
    platform::ui::TokenField* sourceField() const { return field_; }
    // A signed offset with its arrows (a text field and a stepper in one):
    // an arrow takes the typed text first and steps from there.
    static platform::ui::Int64SpinBox* makeOffsetField(const QString& accessibleName, QWidget* parent);

private:
    // Hands the edited copy of the token to the close block, once.
    void finishEdit();

    TokenPtr token_;
    TokenCloseBlock closeBlock_;
    QPointer<platform::ui::TokenField> field_;
};
