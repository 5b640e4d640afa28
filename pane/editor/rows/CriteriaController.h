#pragma once

#include "model/rules/ConditionBehaviour.h"
#include "platform/predicates/Predicate.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

class ComVantorel_FerloCompoundCriteriaController;
class ComVantorel_FerloPredicateDelegate;
class ComVantorel_FerloRuleSchema;

// One condition row of the rule editor, without its widget: the condition
// it was opened with, the condition it builds now, whether that is valid,
// and the custom tokens it defines, captures and refers to.
//
// controllerForCriteria() is the one entry that turns any stored condition
// into the right kind of row: a group (ComVantorel_FerloCompoundCriteriaController),
// a single condition (ComVantorel_FerloSimpleCriteriaController) or, for
// whatever the vocabulary cannot show or would not give back unchanged, a
// preserved row (ComVantorel_FerloPreservedCriteriaController) that keeps
// the stored object. No stored condition is ever dropped on opening, and
// nothing here throws.
//
// Rows nest: a group owns its sub-rows and is their parentItem(); a row the
// sheet holds at the top has none. Main thread only.
class ComVantorel_FerloCriteriaController {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloCriteriaController)

public:
    using Ptr = std::unique_ptr<ComVantorel_FerloCriteriaController>;

    // The deepest nesting level of a group row; its conditions sit one deeper.
    static constexpr int maxGroupNestingLevel = 2;

    virtual ~ComVantorel_FerloCriteriaController();
    ComVantorel_FerloCriteriaController(const ComVantorel_FerloCriteriaController&) = delete;
    ComVantorel_FerloCriteriaController& operator=(const ComVantorel_FerloCriteriaController&) = delete;

    // The row for `predicate` (null: a new single condition row), reading
    // attributes, operators and values through `schema`, which must outlive
    // the row. `nestingLevel` is where the row will sit: a group stored
    // deeper than groups may sit (maxGroupNestingLevel) opens as a preserved
    // row, its whole subtree kept as stored, since the list cannot show it.
    static Ptr controllerForCriteria(const platform::PredicatePtr& predicate,
                                     const ComVantorel_FerloRuleSchema& schema, int nestingLevel = 0);

    // The condition the row was opened with; null for a new row.
    const platform::PredicatePtr& predicate() const { return predicate_; }

    // The condition as the row stands now; null when the row is not valid.
    virtual platform::PredicatePtr criteria() const = 0;
    // Whether criteria() belongs in the rule; invalid rows are left out of it.
    virtual bool isValid() const = 0;
    virtual bool isCompound() const { return false; }
    virtual bool isPreserved() const { return false; }
    virtual bool canHaveSubitems() const { return false; }
    // The sub-rows of a group; a single or preserved row has none.
    virtual qsizetype subitemCount() const { return 0; }
    virtual ComVantorel_FerloCriteriaController* subitemAt(qsizetype index) const
    {
        Q_UNUSED(index);
        return nullptr;
    }
    // Whether the row tests the sub-files of the file rather than the file
    // itself: only a group can, through its target.
    virtual bool testsSubfiles() const { return false; }
    // Applies the nesting rule of targets to this row and the rows below
    // it; only groups have targets to adjust.
    virtual void retile() {}

    // The custom tokens of criteria(): those the row defines, the custom
    // match tokens it captures, and those of earlier rows it refers to.
    virtual ComVantorel_FerloTokenList customTokenDefinitions() const;
    virtual ComVantorel_FerloTokenList customMatchTokens() const;
    virtual ComVantorel_FerloTokenList referencedCustomMatchTokens() const;

    ComVantorel_FerloCompoundCriteriaController* parentItem() const { return parent_; }
    // 0 for a row the sheet holds at the top.
    int nestingLevel() const;
    // Whether the row may offer "add group" after itself: groups sit at
    // levels 0 to 2, so their conditions reach level 3 at most.
    bool isCompoundAddEnabled() const;

    // The delegate every condition the row builds reports its evaluation to
    // (the row's preview); held weakly.
    void setPredicateDelegate(std::weak_ptr<ComVantorel_FerloPredicateDelegate> delegate);

protected:
    explicit ComVantorel_FerloCriteriaController(platform::PredicatePtr predicate);

    // Hands `built` to the predicate delegate; answers `built`.
    platform::PredicatePtr withDelegate(platform::PredicatePtr built) const;

private:
    friend class ComVantorel_FerloCompoundCriteriaController;

    platform::PredicatePtr predicate_;
    ComVantorel_FerloCompoundCriteriaController* parent_ = nullptr;
    std::weak_ptr<ComVantorel_FerloPredicateDelegate> delegate_;
};
