/*
 * Decides whether rows may move without putting a use of a custom token above its definition, and
 * works out which tokens two lists share or do not share. The functions keep no state and rest on
 * one idea of sameness, sameToken(), reached through containsToken(). moveRefusal() compares the
 * moved block with the rows it would pass or join.
 */
#include "pane/editor/rows/RowTokenRules.h"

#include "model/tokens/FormatToken.h"

#include <algorithm>

namespace {

using Tokens = QList<platform::ObjectPtr>;

// A custom token is known by its name: a definition, the match token that
// captures it and a copy of either may differ in every other respect.
bool sameToken(const platform::ObjectPtr& one, const platform::ObjectPtr& other)
{
    // Also covers two nulls, so the next test only has to reject a single null before the pointers
    // are dereferenced.
    if (one == other)
        return true;
    if (!one || !other)
        return false;
    const auto* first = dynamic_cast<const ComVantorel_FerloFormatToken*>(one.get());
    const auto* second = dynamic_cast<const ComVantorel_FerloFormatToken*>(other.get());
    if (first && second)
        return first->name() == second->name();
    return one->isEqual(*other);
}

void removeAll(Tokens& from, const Tokens& tokens)
{
    from.erase(std::remove_if(from.begin(), from.end(),
                              [&](const platform::ObjectPtr& token) {
                                  return ComVantorel_FerloRowTokenRules::containsToken(tokens, token);
                              }),
               from.end());
}

} // namespace

bool ComVantorel_FerloRowTokenRules::containsToken(const Tokens& tokens, const platform::ObjectPtr& token)
{
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const platform::ObjectPtr& candidate) { return sameToken(candidate, token); });
}

ComVantorel_FerloRowTokenRules::Refusal ComVantorel_FerloRowTokenRules::moveRefusal(const QList<RowTokens>& rows,
                                                                                     int from, int count, int to)
{
    const int end = from + count;
    // Indexes outside the list give none as well, so that answer does not show that the move
    // itself is possible.
    if (from < 0 || count < 1 || end > rows.size() || to < 0 || to > rows.size())
        return Refusal::none;
    Tokens blockDefined;
    Tokens blockReferenced;
    for (int index = from; index < end; ++index) {
        // A use whose definition travels with it, above it, stays in order.
        Tokens referenced = rows[index].referenced;
        // References are filtered before the row's own definitions are added, so a definition
        // counts only for the block's later rows.
        removeAll(referenced, blockDefined);
        blockReferenced += referenced;
        blockDefined += rows[index].defined;
    }
    if (to < from) {
        // After a move up, only rows 0 to `to` - 1 stand above the block. If row 1 defines a token
        // and row 2 uses it, moving row 2 to 1 checks row 0 alone, the token remains and the move
        // is refused.
        for (int index = 0; index < to && !blockReferenced.isEmpty(); ++index)
            removeAll(blockReferenced, rows[index].defined);
        return blockReferenced.isEmpty() ? Refusal::none : Refusal::usesLaterDefinition;
    }
    if (to > end) {
        // A token that a row above the block also defines stays defined for the rows passed, so it
        // is dropped first. If only row 0 defines a token and row 1 uses it, moving row 0 to 2 is
        // refused.
        for (int index = 0; index < from; ++index)
            removeAll(blockDefined, rows[index].defined);
        for (int index = end; index < to && !blockDefined.isEmpty(); ++index)
            if (!intersection(blockDefined, rows[index].referenced).isEmpty())
                return Refusal::definesEarlierUse;
    }
    // A target from `from` to `end` leaves the order as it is, so it needs no check.
    return Refusal::none;
}

Tokens ComVantorel_FerloRowTokenRules::orphans(const Tokens& own, const Tokens& others)
{
    Tokens result;
    // Keeps the order of `own` and drops repeats: a, b, a against b gives a single a.
    for (const platform::ObjectPtr& token : own)
        if (!containsToken(others, token) && !containsToken(result, token))
            result.append(token);
    return result;
}

Tokens ComVantorel_FerloRowTokenRules::intersection(const Tokens& tokens, const Tokens& uses)
{
    Tokens result;
    for (const platform::ObjectPtr& token : tokens)
        if (containsToken(uses, token) && !containsToken(result, token))
            result.append(token);
    return result;
}
