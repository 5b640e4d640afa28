/*
 * Decides which kind of row shows a condition and holds what the row kinds have in common.
 * controllerForCriteria() sorts the condition by its shape, tries to open an editable row and
 * falls back to a preserved one when that gives null or throws. Groups call it again for each of
 * their conditions, one level deeper, so trouble in one condition is settled at its own row. The
 * token methods work from criteria(), which each row kind supplies, and the level methods from the
 * parent links that groups set.
 */
#include "pane/editor/rows/CriteriaController.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/PreservedCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"

#include "model/rules/PredicateExtensions.h"
#include "platform/predicates/CompoundPredicate.h"

#include <QObject>

#include <exception>

using platform::CompoundPredicate;

namespace {

enum class RowKind { group, single, preserved };

// Which row shows `predicate`. The two NOT shapes no rule of this system
// makes get a preserved row and their reason, never an exception.
RowKind rowKindFor(const platform::PredicatePtr& predicate, QString* reason)
{
    const CompoundPredicate* compound = CompoundPredicate::cast(predicate.get());
    if (!compound)
        return RowKind::single;
    if (compound->compoundPredicateType() != CompoundPredicate::Not)
        return RowKind::group;
    // Must come before front() below, which needs a condition to be there.
    if (compound->subpredicates().size() != 1) {
        *reason = ComVantorel_FerloCriteriaController::tr("Rule criteria is invalid. Possibly corrupt.");
        return RowKind::preserved;
    }
    // What stands under the NOT decides: a plain condition stays one row, an OR makes a group of
    // type "none", and an AND or another NOT is preserved.
    const CompoundPredicate* inner = CompoundPredicate::cast(compound->subpredicates().front().get());
    if (!inner)
        return RowKind::single;
    if (inner->compoundPredicateType() == CompoundPredicate::Or)
        return RowKind::group;
    *reason = ComVantorel_FerloCriteriaController::tr("Rule criteria is invalid. Possibly corrupted.");
    return RowKind::preserved;
}

ComVantorel_FerloCriteriaController::Ptr editableRowFor(const platform::PredicatePtr& predicate,
                                                        const ComVantorel_FerloRuleSchema& schema, int nestingLevel,
                                                        QString* reason)
{
    switch (rowKindFor(predicate, reason)) {
    case RowKind::group:
        // A group at level 2 still opens; one at level 3 is given up before its conditions are
        // read, so the whole of it ends in one preserved row.
        if (nestingLevel > ComVantorel_FerloCriteriaController::maxGroupNestingLevel) {
            *reason = ComVantorel_FerloCriteriaController::tr("Groups nested this deep cannot be shown here");
            return nullptr;
        }
        return ComVantorel_FerloCompoundCriteriaController::makeForStoredCriteria(predicate, schema, nestingLevel,
                                                                                  reason);
    case RowKind::single:
        // Only a null predicate starts an empty row. A stored one goes through the factory, which
        // may answer null and set the reason.
        if (!predicate)
            return std::make_unique<ComVantorel_FerloSimpleCriteriaController>(schema);
        return ComVantorel_FerloSimpleCriteriaController::makeForStoredCriteria(predicate, schema, reason);
    case RowKind::preserved: break;
    }
    return nullptr;
}

} // namespace

ComVantorel_FerloCriteriaController::ComVantorel_FerloCriteriaController(platform::PredicatePtr predicate)
    : predicate_(std::move(predicate))
{
}

ComVantorel_FerloCriteriaController::~ComVantorel_FerloCriteriaController() = default;

ComVantorel_FerloCriteriaController::Ptr
ComVantorel_FerloCriteriaController::controllerForCriteria(const platform::PredicatePtr& predicate,
                                                           const ComVantorel_FerloRuleSchema& schema, int nestingLevel)
{
    QString reason;
    try {
        // A null row is a refusal, not an error: it falls through to the preserved row below, with
        // the reason set on the way.
        if (Ptr row = editableRowFor(predicate, schema, nestingLevel, &reason))
            return row;
    } catch (const std::exception& exception) {
        // Reading a stored condition must not cost the rule: whatever the
        // model raises on the way, the condition stays as it was stored.
        reason = QString::fromUtf8(exception.what());
    }
    return std::make_unique<ComVantorel_FerloPreservedCriteriaController>(predicate, reason);
}

// The default for rows that build one condition: a row whose criteria() is null has no tokens. The
// two methods below follow the same pattern, and groups override all three to ask their sub-rows.
ComVantorel_FerloTokenList ComVantorel_FerloCriteriaController::customTokenDefinitions() const
{
    const platform::PredicatePtr built = criteria();
    return built ? ferloCustomTokenDefinitions(*built) : ComVantorel_FerloTokenList();
}

ComVantorel_FerloTokenList ComVantorel_FerloCriteriaController::customMatchTokens() const
{
    const platform::PredicatePtr built = criteria();
    return built ? ferloCustomMatchTokens(*built) : ComVantorel_FerloTokenList();
}

ComVantorel_FerloTokenList ComVantorel_FerloCriteriaController::referencedCustomMatchTokens() const
{
    const platform::PredicatePtr built = criteria();
    return built ? ferloReferencedCustomMatchTokens(*built) : ComVantorel_FerloTokenList();
}

int ComVantorel_FerloCriteriaController::nestingLevel() const
{
    int level = 0;
    // Counts the groups above the row: 0 without a parent, 2 for a condition in a group that
    // itself sits in a top group. Only insertSubitem() and takeSubitem() change the links this
    // follows.
    for (const ComVantorel_FerloCriteriaController* row = parent_; row; row = row->parent_)
        ++level;
    return level;
}

bool ComVantorel_FerloCriteriaController::isCompoundAddEnabled() const
{
    // A group counts one level more than its own. So a condition at level 2 and a group at level 1
    // may offer it, but a group at level 2 (2 + 1 = 3) may not.
    return nestingLevel() + (isCompound() ? 1 : 0) <= maxGroupNestingLevel;
}

void ComVantorel_FerloCriteriaController::setPredicateDelegate(
    std::weak_ptr<ComVantorel_FerloPredicateDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

platform::PredicatePtr ComVantorel_FerloCriteriaController::withDelegate(platform::PredicatePtr built) const
{
    // An invalid row has nothing to hand over, and a delegate that is already gone is skipped,
    // leaving the condition without one.
    if (built && !delegate_.expired())
        setFerloDelegate(*built, delegate_);
    return built;
}
