#pragma once

#include "pane/editor/rows/CriteriaController.h"

#include "model/rules/CompoundPredicate.h"

#include <QCoreApplication>
#include <QString>

#include <vector>

class ComVantorel_FerloRuleSchema;

// A group row: all, any or none of its sub-rows' conditions, tested on the
// file itself or on related files (the targets of
// ComVantorel_FerloCompoundPredicate). The group owns its sub-rows.
//
// Its condition is built from the valid sub-rows only: an AND (type "all")
// or OR ("any") carrying the target, and for "none" a NOT over such an OR.
// A group opened from a stored condition builds its nodes in the classes
// the stored ones had, so an unchanged group gives back an equal condition.
//
// Targets nest: a group inside a group that tests any or all sub-files may
// only test the file, its parent or its siblings (retile() applies that).
class ComVantorel_FerloCompoundCriteriaController final : public ComVantorel_FerloCriteriaController {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloCompoundCriteriaController)

public:
    // The type pop-up's tags.
    enum TypeTag : int { noneTag = 0, allTag = 1, anyTag = 2 };

    // A new group: "all" of one new condition row, tested on the file.
    explicit ComVantorel_FerloCompoundCriteriaController(const ComVantorel_FerloRuleSchema& schema);

    // The group for a stored AND, OR or NOT over one OR, to sit at
    // `nestingLevel`, its conditions opened row by row with
    // controllerForCriteria() one level deeper; null (with *reason) when the
    // group would not give the stored condition back unchanged.
    static Ptr makeForStoredCriteria(const platform::PredicatePtr& stored, const ComVantorel_FerloRuleSchema& schema,
                                     int nestingLevel, QString* reason);

    int typeTag() const { return typeTag_; }
    // False, changing nothing, for a tag other than the three above.
    bool setTypeTag(int tag);

    using PredicateTarget = ComVantorel_FerloCompoundPredicate::Target;
    PredicateTarget predicateTarget() const { return target_; }
    // False, changing nothing, for a target beyond 5 or one not enabled;
    // nested groups are then retiled.
    bool setPredicateTarget(PredicateTarget target);
    bool isTargetEnabled(PredicateTarget target) const;
    // Applies the nesting rule of targets to this group and the groups
    // below it: under a sub-file group the sub-file targets are disabled
    // and a group that had one tests the file.
    void retile() override;
    bool testsSubfiles() const override;

    qsizetype subitemCount() const override { return qsizetype(subitems_.size()); }
    ComVantorel_FerloCriteriaController* subitemAt(qsizetype index) const override;
    qsizetype indexOfSubitem(const ComVantorel_FerloCriteriaController* row) const;
    // Whether `row` may become a sub-row here: a group may not nest deeper
    // than maxGroupNestingLevel (the refusal rule of drags and moves).
    bool acceptsSubitem(const ComVantorel_FerloCriteriaController& row) const;
    // Takes `row` in at `index` (clamped to the ends) and answers it; the
    // caller asks acceptsSubitem() first.
    ComVantorel_FerloCriteriaController* insertSubitem(qsizetype index, Ptr row);
    ComVantorel_FerloCriteriaController* addSubitem(Ptr row);
    // The sub-row at `index`, no longer part of the group; null for an index out of range.
    Ptr takeSubitem(qsizetype index);
    // False for indexes out of range.
    bool moveSubitem(qsizetype from, qsizetype to);

    platform::PredicatePtr criteria() const override;
    // Valid while at least one sub-row is.
    bool isValid() const override;
    bool isCompound() const override { return true; }
    bool canHaveSubitems() const override { return true; }

    // Every sub-row's definitions (a token defined by two rows counts twice).
    ComVantorel_FerloTokenList customTokenDefinitions() const override;
    ComVantorel_FerloTokenList customMatchTokens() const override;
    // The sub-rows' references, each token once.
    ComVantorel_FerloTokenList referencedCustomMatchTokens() const override;

private:
    explicit ComVantorel_FerloCompoundCriteriaController(platform::PredicatePtr stored);

    bool isUnderSubfileGroup() const;
    // How many levels of groups `row` holds, itself included.
    static int groupDepth(const ComVantorel_FerloCriteriaController& row);
    platform::PredicatePtr junction(std::vector<platform::PredicatePtr> conditions) const;
    platform::PredicatePtr negation(platform::PredicatePtr junction) const;

    std::vector<Ptr> subitems_;
    int typeTag_ = allTag;
    PredicateTarget target_ = ComVantorel_FerloCompoundPredicate::file;
    bool subfileTargetsEnabled_ = true;
    // How the stored group was built: an AND or OR of the platform class
    // (it has no target) and the stored NOT, whose class and target a
    // rebuilt NOT keeps.
    bool plainJunction_ = false;
    platform::PredicatePtr storedNegation_;
};
