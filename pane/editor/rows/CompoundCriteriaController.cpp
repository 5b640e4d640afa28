/*
 * Edits a group of condition rows and turns it into one compound condition.
 * makeForStoredCriteria() fills a group from a stored condition, row by row, and then checks it by
 * building it again. criteria() collects the conditions of the valid sub-rows, joins them with
 * junction() and, for type "none", wraps the result with negation(). Sub-rows are owned here and
 * point back through parent_; nesting levels and target rules are found by walking those links, so
 * rows go in and out through insertSubitem() and takeSubitem(), which keep ownership and link in
 * step.
 */
#include "pane/editor/rows/CompoundCriteriaController.h"

#include "pane/editor/rows/SimpleCriteriaController.h"

#include "model/rules/CompoundPredicate.h"

#include <algorithm>

using platform::CompoundPredicate;
using Target = ComVantorel_FerloCompoundPredicate;

namespace {

bool isSubfileTarget(Target::Target target)
{
    return target == Target::anySubfile || target == Target::allSubfiles;
}

// Tokens count as the same when they are one object or compare equal, and the first one met keeps
// its place. The null checks guard isEqual(); a null token matches only another null.
void appendUnique(ComVantorel_FerloTokenList& list, const ComVantorel_FerloTokenList& more)
{
    for (const platform::ObjectPtr& token : more) {
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const platform::ObjectPtr& have) {
            return have == token || (have && token && have->isEqual(*token));
        });
        if (!known)
            list.append(token);
    }
}

} // namespace

ComVantorel_FerloCompoundCriteriaController::ComVantorel_FerloCompoundCriteriaController(
    const ComVantorel_FerloRuleSchema& schema)
    : ComVantorel_FerloCriteriaController(nullptr)
{
    // A group without sub-rows is never valid, so a new one starts with a row to fill in.
    addSubitem(std::make_unique<ComVantorel_FerloSimpleCriteriaController>(schema));
}

// Leaves the group without sub-rows; makeForStoredCriteria() adds them from the stored condition.
ComVantorel_FerloCompoundCriteriaController::ComVantorel_FerloCompoundCriteriaController(platform::PredicatePtr stored)
    : ComVantorel_FerloCriteriaController(std::move(stored))
{
}

ComVantorel_FerloCriteriaController::Ptr ComVantorel_FerloCompoundCriteriaController::makeForStoredCriteria(
    const platform::PredicatePtr& stored, const ComVantorel_FerloRuleSchema& schema, int nestingLevel, QString* reason)
{
    const CompoundPredicate* compound = CompoundPredicate::cast(stored.get());
    if (!compound)
        return nullptr;
    // The constructor for stored conditions is private, so std::make_unique cannot reach it.
    std::unique_ptr<ComVantorel_FerloCompoundCriteriaController> group(
        new ComVantorel_FerloCompoundCriteriaController(stored));
    platform::PredicatePtr junction = stored;
    if (compound->compoundPredicateType() == CompoundPredicate::Not) {
        group->typeTag_ = noneTag;
        group->storedNegation_ = stored;
        // Relies on the caller having checked the shape: a NOT arrives here with exactly one
        // condition, which is an OR. The rows and the target are read from that OR, not from the
        // NOT.
        junction = compound->subpredicates().front();
    } else {
        group->typeTag_ = compound->compoundPredicateType() == CompoundPredicate::Or ? anyTag : allTag;
    }
    if (const auto* targeted = dynamic_cast<const Target*>(junction.get()))
        group->target_ = Target::Target(targeted->predicateTarget());
    else
        group->plainJunction_ = true;
    // Each condition opens as its own row, so one that cannot be edited becomes a preserved
    // sub-row and need not cost the whole group.
    for (const platform::PredicatePtr& condition : CompoundPredicate::cast(junction.get())->subpredicates())
        group->addSubitem(controllerForCriteria(condition, schema, nestingLevel + 1));

    // The check that keeps opening lossless. An invalid sub-row is left out of criteria(), so the
    // result differs from the stored condition, or is null if no row is valid; either way the
    // caller falls back to a preserved row.
    const platform::PredicatePtr rebuilt = group->criteria();
    if (!rebuilt || !rebuilt->isEqual(*stored)) {
        *reason = tr("The group would not be built again as it was stored.");
        return nullptr;
    }
    return group;
}

bool ComVantorel_FerloCompoundCriteriaController::setTypeTag(int tag)
{
    if (tag != noneTag && tag != allTag && tag != anyTag)
        return false;
    typeTag_ = tag;
    return true;
}

bool ComVantorel_FerloCompoundCriteriaController::isTargetEnabled(PredicateTarget target) const
{
    // Values past allSiblings are refused at any nesting; the sub-file targets depend on what
    // retile() last found.
    if (target > Target::allSiblings)
        return false;
    return subfileTargetsEnabled_ || !isSubfileTarget(target);
}

bool ComVantorel_FerloCompoundCriteriaController::setPredicateTarget(PredicateTarget target)
{
    if (!isTargetEnabled(target))
        return false;
    // The target must be set before retile(), because the groups below look up through their
    // parents and read it.
    target_ = target;
    retile();
    return true;
}

bool ComVantorel_FerloCompoundCriteriaController::isUnderSubfileGroup() const
{
    // Starts at the parent: a group's own sub-file target does not restrict the group itself, only
    // those below it.
    for (const ComVantorel_FerloCompoundCriteriaController* group = parentItem(); group; group = group->parentItem())
        if (isSubfileTarget(group->target_))
            return true;
    return false;
}

void ComVantorel_FerloCompoundCriteriaController::retile()
{
    subfileTargetsEnabled_ = !isUnderSubfileGroup();
    // The earlier target is not remembered, so a group put back to the file stays there even when
    // sub-file targets are enabled again.
    if (!subfileTargetsEnabled_ && isSubfileTarget(target_))
        target_ = Target::file;
    for (const Ptr& row : subitems_)
        row->retile();
}

bool ComVantorel_FerloCompoundCriteriaController::testsSubfiles() const
{
    return isSubfileTarget(target_);
}

ComVantorel_FerloCriteriaController* ComVantorel_FerloCompoundCriteriaController::subitemAt(qsizetype index) const
{
    return index >= 0 && index < subitemCount() ? subitems_[std::size_t(index)].get() : nullptr;
}

// Compares addresses and looks only at direct sub-rows. The -1 for a row not found is an index
// takeSubitem() and moveSubitem() refuse.
qsizetype
ComVantorel_FerloCompoundCriteriaController::indexOfSubitem(const ComVantorel_FerloCriteriaController* row) const
{
    const auto found
        = std::find_if(subitems_.cbegin(), subitems_.cend(), [row](const Ptr& r) { return r.get() == row; });
    return found == subitems_.cend() ? -1 : qsizetype(found - subitems_.cbegin());
}

// A single condition counts 0, a group of single conditions 1, and a group holding such a group 2.
int ComVantorel_FerloCompoundCriteriaController::groupDepth(const ComVantorel_FerloCriteriaController& row)
{
    if (!row.isCompound())
        return 0;
    int deepest = 0;
    for (qsizetype index = 0; index < row.subitemCount(); ++index)
        deepest = std::max(deepest, groupDepth(*row.subitemAt(index)));
    return deepest + 1;
}

bool ComVantorel_FerloCompoundCriteriaController::acceptsSubitem(const ComVantorel_FerloCriteriaController& row) const
{
    // The row's own groups would sit at nestingLevel() + 1 and below.
    return nestingLevel() + groupDepth(row) <= maxGroupNestingLevel;
}

ComVantorel_FerloCriteriaController* ComVantorel_FerloCompoundCriteriaController::insertSubitem(qsizetype index,
                                                                                                  Ptr row)
{
    // Clamping lets any index in: -1 inserts at the front and one past the count at the end. The
    // raw pointer is read before the move, which empties `row`.
    index = std::clamp<qsizetype>(index, 0, subitemCount());
    row->parent_ = this;
    ComVantorel_FerloCriteriaController* inserted = row.get();
    subitems_.insert(subitems_.begin() + index, std::move(row));
    return inserted;
}

ComVantorel_FerloCriteriaController* ComVantorel_FerloCompoundCriteriaController::addSubitem(Ptr row)
{
    return insertSubitem(subitemCount(), std::move(row));
}

ComVantorel_FerloCriteriaController::Ptr ComVantorel_FerloCompoundCriteriaController::takeSubitem(qsizetype index)
{
    if (index < 0 || index >= subitemCount())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the row. Clearing the parent makes
    // the row count as level 0 until it is inserted again.
    Ptr row = std::move(subitems_[std::size_t(index)]);
    subitems_.erase(subitems_.begin() + index);
    row->parent_ = nullptr;
    return row;
}

bool ComVantorel_FerloCompoundCriteriaController::moveSubitem(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= subitemCount() || to < 0 || to >= subitemCount())
        return false;
    // `to` is the place the row has afterwards: moving 0 to 2 in a, b, c first leaves b, c and
    // then gives b, c, a.
    Ptr row = takeSubitem(from);
    insertSubitem(to, std::move(row));
    return true;
}

bool ComVantorel_FerloCompoundCriteriaController::isValid() const
{
    return std::any_of(subitems_.cbegin(), subitems_.cend(), [](const Ptr& row) { return row->isValid(); });
}

platform::PredicatePtr ComVantorel_FerloCompoundCriteriaController::junction(
    std::vector<platform::PredicatePtr> conditions) const
{
    // "none" is built as an OR here too; criteria() puts the NOT around it.
    const auto type = typeTag_ == allTag ? CompoundPredicate::And : CompoundPredicate::Or;
    // The platform class carries no target, so a group stored that way changes class once it tests
    // anything but the file.
    if (plainJunction_ && target_ == Target::file)
        return CompoundPredicate::make(type, std::move(conditions));
    return Target::make(type, target_, std::move(conditions));
}

platform::PredicatePtr ComVantorel_FerloCompoundCriteriaController::negation(platform::PredicatePtr inner) const
{
    // For a group not opened from a NOT the stored one is null, the cast gives null and a plain
    // NOT is made. The stored NOT is kept through type changes, so going from "none" to "any" and
    // back restores its class.
    if (const auto* targeted = dynamic_cast<const Target*>(storedNegation_.get()))
        return Target::make(CompoundPredicate::Not, targeted->predicateTarget(), {std::move(inner)});
    return CompoundPredicate::notPredicateWithSubpredicate(std::move(inner));
}

platform::PredicatePtr ComVantorel_FerloCompoundCriteriaController::criteria() const
{
    if (!isValid())
        return nullptr;
    std::vector<platform::PredicatePtr> conditions;
    for (const Ptr& row : subitems_)
        if (row->isValid())
            if (platform::PredicatePtr condition = row->criteria())
                conditions.push_back(std::move(condition));
    // A single remaining condition still gets its junction, so the result keeps the group's shape.
    platform::PredicatePtr built = junction(std::move(conditions));
    return withDelegate(typeTag_ == noneTag ? negation(std::move(built)) : std::move(built));
}

// Asks the sub-rows instead of the built condition, so nested groups gather their own rows' tokens
// in row order.
ComVantorel_FerloTokenList ComVantorel_FerloCompoundCriteriaController::customTokenDefinitions() const
{
    ComVantorel_FerloTokenList tokens;
    for (const Ptr& row : subitems_)
        tokens += row->customTokenDefinitions();
    return tokens;
}

ComVantorel_FerloTokenList ComVantorel_FerloCompoundCriteriaController::customMatchTokens() const
{
    ComVantorel_FerloTokenList tokens;
    for (const Ptr& row : subitems_)
        tokens += row->customMatchTokens();
    return tokens;
}

ComVantorel_FerloTokenList ComVantorel_FerloCompoundCriteriaController::referencedCustomMatchTokens() const
{
    ComVantorel_FerloTokenList tokens;
    // Two rows may refer to the same earlier token, which is why these lists are merged and not
    // just joined.
    for (const Ptr& row : subitems_)
        appendUnique(tokens, row->referencedCustomMatchTokens());
    return tokens;
}
