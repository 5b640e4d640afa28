/*
 * Works out which rows are left using a custom token that no row above them defines. Rows are
 * first appended in running order, each reduced to the tokens it defines and uses, and the queries
 * then compare only positions and names, so the order of appending decides the answers.
 * definedOutside() is the test they share, called with different limits for a planned removal, for
 * the removal notice and for the rows as they stand.
 */
#include "pane/editor/rows/CustomTokenUsage.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/CriteriaController.h"

#include "model/actions/Action.h"
#include "model/tokens/FormatToken.h"

#include <algorithm>
#include <tuple>

using TokenList = ComVantorel_FerloCustomTokenUsage::TokenList;

namespace {

// The rule's token table keeps one token per name, so the name is what a
// use and a definition share even when they are different objects.
QString tokenName(const platform::ObjectPtr& token)
{
    // Tokens that are not format tokens are known by their description. The token is dereferenced
    // here, so callers must rule out null first.
    const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get());
    return format ? format->name() : token->description();
}

bool namesToken(const TokenList& tokens, const QString& name)
{
    return std::any_of(tokens.cbegin(), tokens.cend(),
                       [&name](const platform::ObjectPtr& token) { return token && tokenName(token) == name; });
}

// The first object met under a name is kept; later ones with that name are dropped, and so are
// nulls.
void appendOnceByName(TokenList& tokens, const platform::ObjectPtr& token)
{
    if (token && !namesToken(tokens, tokenName(token)))
        tokens.append(token);
}

} // namespace

ComVantorel_FerloCustomTokenUsage::RowTokens
ComVantorel_FerloCustomTokenUsage::tokensOfCriteria(const ComVantorel_FerloCriteriaController& row)
{
    RowTokens tokens;
    if (row.isCompound())
        return tokens;
    // The used list must be complete before the captured tokens are sorted, since a name found in
    // it is kept out of the defined ones.
    for (const platform::ObjectPtr& token : row.referencedCustomMatchTokens())
        appendOnceByName(tokens.used, token);
    // A later pattern that matches an earlier token again lists it among
    // its definitions too; it uses that token, it does not define it.
    TokenList captured = row.customTokenDefinitions();
    captured.append(row.customMatchTokens());
    for (const platform::ObjectPtr& token : captured)
        if (token && !namesToken(tokens.used, tokenName(token)))
            appendOnceByName(tokens.defined, token);
    return tokens;
}

ComVantorel_FerloCustomTokenUsage::RowTokens
ComVantorel_FerloCustomTokenUsage::tokensOfAction(const ComVantorel_FerloAction& action)
{
    RowTokens tokens;
    for (const platform::ObjectPtr& token : action.usedCustomTokens())
        appendOnceByName(tokens.used, token);
    // A token whose capture is gone no longer leads to what captured it
    // (a row kept as stored cannot let go of it): its name still says
    // which token it uses.
    for (const platform::ObjectPtr& token : action.referencingTokens())
        appendOnceByName(tokens.used, token);
    // A token the action both uses and defines counts as used only, so the action does not pass
    // for its definition.
    for (const platform::ObjectPtr& token : action.definedCustomTokens())
        if (token && !namesToken(tokens.used, tokenName(token)))
            appendOnceByName(tokens.defined, token);
    return tokens;
}

qsizetype ComVantorel_FerloCustomTokenUsage::appendCriteria(const ComVantorel_FerloCriteriaController& row)
{
    // The row is entered before its subitems, so a group stands ahead of its rows. Its address is
    // set right away, while it is still the last entry.
    const qsizetype index = appendRow(tokensOfCriteria(row));
    rows_.back().criteria = &row;
    for (qsizetype i = 0; i < row.subitemCount(); ++i)
        appendCriteria(*row.subitemAt(i));
    // Looked up again by index, since the recursion may have reallocated rows_. A group at index 4
    // with two plain rows leaves 7 rows, so its span is 7 - 4 = 3.
    rows_[std::size_t(index)].span = rowCount() - index;
    return index;
}

qsizetype ComVantorel_FerloCustomTokenUsage::appendAction(const ComVantorel_FerloAction& action)
{
    return appendRow(tokensOfAction(action));
}

qsizetype ComVantorel_FerloCustomTokenUsage::appendRow(RowTokens tokens)
{
    rows_.push_back(Entry{std::move(tokens), nullptr, 1});
    return rowCount() - 1;
}

qsizetype ComVantorel_FerloCustomTokenUsage::rowIndex(const ComVantorel_FerloCriteriaController& row) const
{
    const auto found
        = std::find_if(rows_.cbegin(), rows_.cend(), [&row](const Entry& entry) { return entry.criteria == &row; });
    return found == rows_.cend() ? -1 : qsizetype(found - rows_.cbegin());
}

qsizetype ComVantorel_FerloCustomTokenUsage::rowSpan(qsizetype index) const
{
    // The -1 that rowIndex() gives for an unknown row yields 0 here, so a removal asked for with
    // it covers no row.
    return index >= 0 && index < rowCount() ? rows_[std::size_t(index)].span : 0;
}

std::pair<qsizetype, qsizetype> ComVantorel_FerloCustomTokenUsage::clamped(qsizetype first, qsizetype count) const
{
    // Requests shrink to the rows that exist: with 5 rows, first 3 and count 10 give [3, 5), and a
    // negative count gives an empty range.
    first = std::clamp<qsizetype>(first, 0, rowCount());
    return {first, std::clamp<qsizetype>(first + std::max<qsizetype>(count, 0), first, rowCount())};
}

bool ComVantorel_FerloCustomTokenUsage::definedOutside(const QString& name, qsizetype before, qsizetype first,
                                                       qsizetype end) const
{
    for (qsizetype j = 0; j < before; ++j)
        if ((j < first || j >= end) && namesToken(rows_[std::size_t(j)].tokens.defined, name))
            return true;
    return false;
}

QList<ComVantorel_FerloCustomTokenUsage::Use>
ComVantorel_FerloCustomTokenUsage::usesLostByRemoving(qsizetype first, qsizetype count) const
{
    QList<Use> uses;
    qsizetype end = 0;
    std::tie(first, end) = clamped(first, count);
    TokenList going;
    for (qsizetype i = first; i < end; ++i)
        for (const platform::ObjectPtr& token : rows_[std::size_t(i)].tokens.defined)
            appendOnceByName(going, token);
    if (going.isEmpty())
        return uses;
    // Starts after the range, because a row above it never depended on a definition further down.
    for (qsizetype k = end; k < rowCount(); ++k) {
        Use use{k, {}};
        for (const platform::ObjectPtr& token : rows_[std::size_t(k)].tokens.used) {
            const QString name = tokenName(token);
            // If rows 0 and 1 both define a token that row 2 uses, removing row 0 alone costs
            // nothing, but removing both makes row 2 a lost use.
            if (namesToken(going, name) && !definedOutside(name, k, first, end))
                use.tokens.append(token);
        }
        if (!use.tokens.isEmpty())
            uses.append(std::move(use));
    }
    return uses;
}

TokenList ComVantorel_FerloCustomTokenUsage::lostTokens(const QList<Use>& uses)
{
    TokenList tokens;
    for (const Use& use : uses)
        for (const platform::ObjectPtr& token : use.tokens)
            appendOnceByName(tokens, token);
    return tokens;
}

TokenList ComVantorel_FerloCustomTokenUsage::removedTokens(qsizetype first, qsizetype count) const
{
    const auto [begin, end] = clamped(first, count);
    TokenList removed;
    // Here the whole list is searched, lower rows included, so a token defined again further down
    // is passed over.
    for (qsizetype i = begin; i < end; ++i)
        for (const platform::ObjectPtr& token : rows_[std::size_t(i)].tokens.defined)
            if (token && !definedOutside(tokenName(token), rowCount(), begin, end))
                appendOnceByName(removed, token);
    // Say rows 0 and 2 define a token and row 1 uses it. When row 0 goes, the loop above skips the
    // token because of row 2, yet row 1 loses it, so it is added here. One found both ways is
    // added once.
    for (const platform::ObjectPtr& token : lostTokens(usesLostByRemoving(first, count)))
        appendOnceByName(removed, token);
    return removed;
}

QList<ComVantorel_FerloCustomTokenUsage::Use> ComVantorel_FerloCustomTokenUsage::usesWithoutDefinition() const
{
    QList<Use> uses;
    for (qsizetype k = 0; k < rowCount(); ++k) {
        Use use{k, {}};
        // The range [0, 0) excludes nothing, so each row above k counts as a possible definition;
        // row k itself does not.
        for (const platform::ObjectPtr& token : rows_[std::size_t(k)].tokens.used)
            if (token && !definedOutside(tokenName(token), k, 0, 0))
                use.tokens.append(token);
        if (!use.tokens.isEmpty())
            uses.append(std::move(use));
    }
    return uses;
}
