#pragma once

// What a user does in an open match pattern editor of the rule sheet, step
// by step; `settle` lets the popovers open and close between steps.

#include "model/tokens/MatchToken.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"

#include <QLineEdit>

#include <functional>

namespace sheettest {

// Drops "custom", names the new token `name`, captures a word and closes
// the token editor and then the pattern editor.
inline void addWordToken(ComVantorel_FerloMatchPatternEditorController& patterns, const QString& name,
                         const std::function<void()>& settle)
{
    using Token = ComVantorel_FerloMatchToken;
    patterns.insertToken(Token::tokenWithName(ComVantorel_FerloMatchPatternEditorController::customPlaceholder));
    settle();
    if (!patterns.currentEditor())
        return;
    patterns.currentEditor()->nameField()->setText(name);
    patterns.currentEditor()->insertToken(Token::tokenWithName(QStringLiteral("word")));
    patterns.currentEditor()->close();
    settle();
    patterns.close();
    settle();
}

// Opens the token at `index` of the pattern in its editor and renames it;
// the pattern editor stays open.
inline bool renameToken(ComVantorel_FerloMatchPatternEditorController& patterns, int index, const QString& name,
                        const std::function<void()>& settle)
{
    if (!patterns.editMatchToken(patterns.editField()->elements().at(index)))
        return false;
    patterns.currentEditor()->nameField()->setText(name);
    patterns.currentEditor()->close();
    settle();
    return true;
}

} // namespace sheettest
