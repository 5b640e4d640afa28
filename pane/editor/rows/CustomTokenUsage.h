#pragma once

#include "model/rules/ConditionBehaviour.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

class ComVantorel_FerloAction;
class ComVantorel_FerloCriteriaController;

// Which rows of a rule lose a custom token when a row goes, asked before a
// row is deleted and before a condition row that holds a pattern changes
// its attribute or operator. The answer decides whether the sheet warns
// ("Delete Condition" and the like) and lists the tokens the warning names.
//
// A custom token is defined by the condition that captures it (a match
// pattern's custom token, a script's output token) or by an action that
// defines one, and used by every later condition or action that refers to
// it (a condition testing the token, a date compared with it, a rename or
// tag pattern showing it); a later pattern holding the same token captures
// it again, so it defines it too. Conditions count as users as much as
// actions do: deleting the capture leaves a later condition testing a token
// that never holds a value.
//
// Rows are taken in the order the rule runs them: the condition rows top to
// bottom, a group's rows where the group stands, then the actions. A token
// is lost to a later row only when no row left above that row defines it
// too; a definition further down does not save an earlier use. Tokens are
// told apart by name, as the rule's token table keeps one token per name.
//
// The sheet's deletion check, for the row at `index` (with its group's rows):
//     const auto uses = usage.usesLostByRemoving(index);
//     if (!uses.isEmpty()) ask, singular when lostTokens(uses).count() == 1;
//     on "Delete" post the notice with removedTokens(index, usage.rowSpan(index)).
//
// Built afresh for every question from the rows as they stand; it keeps the
// condition rows' addresses only to find them again (rowIndex()), so it must
// not outlive them. Widget-free and main thread only, like the rows.
class ComVantorel_FerloCustomTokenUsage {
public:
    using TokenList = ComVantorel_FerloTokenList;

    // What one row defines and uses, by token.
    struct RowTokens {
        TokenList defined;
        TokenList used;
    };
    // A later row that would use tokens no row above it defines any more:
    // `row` counts over every appended row (see rowIndex()), `tokens` are
    // the lost tokens it uses, in the order the row names them.
    struct Use {
        qsizetype row = 0;
        TokenList tokens;
    };

    // The tokens of one condition row and of one action. A condition row
    // defines the custom tokens it captures, except those it only refers
    // to; a group row defines and uses nothing itself (its rows do).
    static RowTokens tokensOfCriteria(const ComVantorel_FerloCriteriaController& row);
    static RowTokens tokensOfAction(const ComVantorel_FerloAction& action);

    // Appends a condition row and, after it, every row of a group, depth
    // first; answers the index of `row` itself.
    qsizetype appendCriteria(const ComVantorel_FerloCriteriaController& row);
    qsizetype appendAction(const ComVantorel_FerloAction& action);
    qsizetype appendRow(RowTokens tokens);

    qsizetype rowCount() const { return qsizetype(rows_.size()); }
    // The index given to a condition row appended with appendCriteria();
    // -1 for a row that was not appended.
    qsizetype rowIndex(const ComVantorel_FerloCriteriaController& row) const;
    // How many rows, from `index` on, belong to that row: 1 plus a group's
    // rows at every depth.
    qsizetype rowSpan(qsizetype index) const;

    // The later rows that would use a token none of the rows left above
    // them defines, when rows [first, first + count) go; empty when the
    // deletion costs no row anything. Rows inside the range go with it and
    // are never listed.
    QList<Use> usesLostByRemoving(qsizetype first, qsizetype count) const;
    // The same for row `index` with, for a group, all its rows.
    QList<Use> usesLostByRemoving(qsizetype index) const { return usesLostByRemoving(index, rowSpan(index)); }
    // The distinct lost tokens of `uses`, in the order first met: one of
    // them gives the warning's singular message, more the plural one.
    static TokenList lostTokens(const QList<Use>& uses);
    // What the deletion notice ("FerloCustomTokenDeletedNotification",
    // "tokens") carries once the user agrees: the tokens the rows
    // [first, first + count) define that no other row defines, used or not,
    // then the tokens a later row loses although a row further down
    // defines them again.
    TokenList removedTokens(qsizetype first, qsizetype count) const;
    // The rows that use a token no row above them defines, as they stand:
    // what a deletion the check never saw (a condition reset because the
    // token it tested went, a script switched away, a stored rule that
    // came so) leaves behind. Empty when every use has its definition.
    QList<Use> usesWithoutDefinition() const;

private:
    struct Entry {
        RowTokens tokens;
        const ComVantorel_FerloCriteriaController* criteria = nullptr;
        qsizetype span = 1;
    };

    // [first, end) of the rows [first, first + count) that exist.
    std::pair<qsizetype, qsizetype> clamped(qsizetype first, qsizetype count) const;
    // Whether a row before `before` and outside [first, end) defines `name`.
    bool definedOutside(const QString& name, qsizetype before, qsizetype first, qsizetype end) const;

    std::vector<Entry> rows_;
};
