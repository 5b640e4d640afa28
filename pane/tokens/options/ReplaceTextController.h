#pragma once

#include "model/tokens/FormatToken.h"
#include "pane/tokens/options/TokenOptionEditor.h"
#include "platform/ui/TiledView.h"

#include <QList>
#include <QPointer>

class ComVantorel_FerloReplaceTextRowController;


// Edits the find-and-replace pairs of one token, a row per pair in a tiled
// view; rows are added after any row, removed, and dragged into another
// order (the order the pairs apply in). It never opens empty: a token
// without pairs shows one empty row. On close, rows without a find text
// flash grey (unless motion is reduced) and are dropped, and the rest, in
// row order, become the token's list.
class ComVantorel_FerloReplaceTextController : public ComVantorel_FerloTokenOptionEditor {
    Q_OBJECT

public:
    using ComVantorel_FerloTokenOptionEditor::ComVantorel_FerloTokenOptionEditor;

    // Shows `replacements`, a row each (one empty row for none).
    void setReplacements(const ComVantorel_FerloFormatToken::TextReplacementList& replacements);
    // The pairs of the rows with a find text, in row order (empty, never null).
    ComVantorel_FerloFormatToken::TextReplacementList replacements() const;
    // The rows shown, in order (rows going away left out).
    QList<ComVantorel_FerloReplaceTextRowController*> rows() const;
    platform::ui::TiledView* tiledView() const { return tiledView_; }

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    // Opens at the size the rows need; the user may make it larger (wider
    // fields), never smaller.
    void prepForWindow(QWidget* window, QWidget* sourceView) override;
    void takeValueFromToken(const ComVantorel_FerloFormatToken& token) override;
    void commitTypedText() override;
    void applyValueToToken(ComVantorel_FerloFormatToken& token) const override;

private:
    QPointer<platform::ui::TiledView> tiledView_;
    ComVantorel_FerloFormatToken::TextReplacementList pending_;
};
