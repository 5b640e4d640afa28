// The rule editor sheet's custom-token answers for its rows, and its help popovers.

#include "pane/editor/RuleController.h"

#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/SheetCustomTokens.h"
#include "pane/editor/SheetRows.h"
#include "pane/editor/SheetTokenHost.h"
#include "pane/editor/preview/SheetPreview.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "model/tokens/FormatToken.h"
#include "model/tokens/MatchToken.h"
#include "platform/ui/TiledView.h"

#include <QSet>
#include <QToolButton>

using RuleRow = ComVantorel_FerloRuleRowController;

ComVantorel_FerloCustomTokenNotifier* ComVantorel_FerloRuleController::customTokenNotifier() const
{
    return tokens_ ? tokens_->notifier() : nullptr;
}

// The list is built afresh from the sheet on each call, so droppedTokens sees the rows as they
// stand after an edit or a removal. With no sheet it is empty, which makes droppedTokens treat the
// row it was given as gone.
QList<RuleRow*> ComVantorel_FerloRuleController::tokenRows() const
{
    if (!sheet_)
        return {};
    const ComVantorel_FerloSheetRows rows(*sheet_);
    return rows.conditions() + rows.actions();
}

// The row is found by the address of its value state, not by equal contents, so two conditions
// with the same attribute and text still get separate answers. Groups and preserved conditions
// fail the cast and are passed over.
ComVantorel_FerloCustomTokenHost*
ComVantorel_FerloRuleController::customTokenHost(const ComVantorel_FerloCriteriaValueState& state)
{
    if (!sheet_)
        return nullptr;
    for (RuleRow* row : ComVantorel_FerloSheetRows(*sheet_).conditions(true)) {
        const auto* simple = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(row->criteriaController());
        if (!simple || &simple->valueState() != &state)
            continue;
        // A host made by an earlier call is used again. The search stops at direct children, so a
        // host deeper in the object tree is not mistaken for this row's own.
        if (auto* host = row->findChild<ComVantorel_FerloSheetTokenHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
        return new ComVantorel_FerloSheetTokenHost(*this, *row);
    }
    return nullptr;
}

QList<platform::ObjectPtr> ComVantorel_FerloRuleController::droppedTokens(const QPointer<RuleRow>& row,
                                                                           const QList<platform::ObjectPtr>& orphans) const
{
    // A row that went takes all of them; a row that stays (its condition
    // changed) keeps what its pattern still captures.
    if (!row || !tokenRows().contains(row.data()))
        return orphans;
    // Names are compared, not pointers, so a token rebuilt under the same name while its pattern
    // was edited still counts as kept. With orphans A and B and a row tree that now defines only
    // B, the result is A.
    QSet<QString> kept;
    for (const platform::ObjectPtr& token : row->treeDefinitions())
        if (const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get()))
            kept.insert(format->name());
    QList<platform::ObjectPtr> dropped;
    for (const platform::ObjectPtr& token : orphans) {
        const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get());
        // A token that is not a format token has no name to look up here and therefore counts as
        // dropped.
        if (!format || !kept.contains(format->name()))
            dropped.append(token);
    }
    return dropped;
}

namespace {

// A custom token as its chips show it, without the prefix of its stored name.
QString tokenLabel(const platform::ObjectPtr& token)
{
    // The fallback calls description on the token itself, so the token must not be null.
    const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get());
    return ComVantorel_FerloMatchToken::withoutCustomPrefix(format ? format->labelText() : token->description());
}

} // namespace

// Gives one paragraph for each use the custom tokens report, then a closing paragraph of advice,
// parted by blank lines. The wording of a row's paragraph depends on that row's own number of
// tokens.
QString ComVantorel_FerloRuleController::undefinedTokensProblem() const
{
    if (!tokens_)
        return {};
    QStringList lines;
    // Counts uses over all rows, not distinct tokens: if two rows each lack the same token, both
    // paragraphs are in the singular, but the count is 2 and the closing advice is in the plural.
    qsizetype tokenCount = 0;
    for (const ComVantorel_FerloSheetCustomTokens::UndefinedUse& use : tokens_->undefinedUses()) {
        QStringList names;
        for (const platform::ObjectPtr& token : use.tokens)
            names.append(QStringLiteral("“%1”").arg(tokenLabel(token)));
        tokenCount += names.size();
        const bool one = names.size() == 1;
        const QString text
            = use.row->isCondition()
                  ? (one ? tr("The condition “%1” uses the custom token %2, which nothing before it captures "
                              "any more.")
                         : tr("The condition “%1” uses the custom tokens %2, which nothing before it "
                              "captures any more."))
                  : (one ? tr("The action “%1” uses the custom token %2, which nothing before it captures any "
                              "more.")
                         : tr("The action “%1” uses the custom tokens %2, which nothing before it captures "
                              "any more."));
        // One pass over both: a row's text holding "%2" stays as it is.
        lines.append(text.arg(use.row->summary(), names.join(QStringLiteral(", "))));
    }
    if (lines.isEmpty())
        return {};
    lines.append(tokenCount == 1 ? tr("Remove the token from the row, or add a condition above it that captures it again.")
                                 : tr("Remove these tokens from the rows, or add conditions above them that capture "
                                      "them again."));
    return lines.join(QStringLiteral("\n\n"));
}

// Whether the rule has a note is not looked at here; the caller has to decide that before calling.
void ComVantorel_FerloRuleController::showNoteHelp()
{
    if (!helpText_ || !sheet_)
        return;
    // Edge 3: above the button, as the pane counts edges.
    helpText_(tr("Looks like this rule has a note attached.\n\nClick on the note button to view it (it might have useful "
                 "info!).\n\nNotes are also used in rule searches, so you can add your own keywords to make this rule "
                 "easier to find later."),
              sheet_->noteButton(), 3, noteHelpKey);
}

void ComVantorel_FerloRuleController::previewStarted()
{
    if (!helpText_ || !preview_)
        return;
    // The tip is dropped when its control is hidden once its delay ends:
    // the first row's button, shown from now on, else the sheet's own.
    const QList<ConditionRow> rows = previewConditionRows();
    // A widget inside a hidden parent does not count as visible, so an existing row button is
    // passed over until it is really on show.
    QWidget* anchor = !rows.isEmpty() && rows.front().button->isVisible() ? rows.front().button
                                                                          : preview_->previewButton();
    helpText_(tr("Previewing your rule.\n\nWhile in preview mode, this button will show whether the condition matches "
                 "the previewed file/folder.\n\nClicking on it will show you the actual value for this attribute."),
              anchor, 3, previewHelpKey);
}
