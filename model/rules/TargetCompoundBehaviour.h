#pragma once

#include "model/rules/CompoundBehaviour.h"

#include <QString>

#include <memory>

class ComVantorel_FerloChildFileDataEnumerator;
class ComVantorel_FerloTargetContextScope;

// The condition protocol of ComVantorel_FerloCompoundPredicate: a compound
// whose parts are tested on the file (target 0, the plain compound), its
// sub-files (1 any, 2 all), its parent folder (3) or its siblings (4 any,
// 5 all; the file is one of its own siblings).
//
// Evaluation of targets 1 to 5:
// - sub-files of an item that is not a folder: no match, fire time never,
//   nothing else happens;
// - the file carries a copy of the pass's context meanwhile
//   (ComVantorel_FerloTargetContextScope), given back also when an
//   exception leaves the evaluation;
// - parent: the parts are evaluated on the folder that holds the file;
// - sub-files and siblings: the parts are evaluated on each item the
//   descendant enumerator offers (sub-files at every level, siblings only
//   directly in the folder); hidden items are tested only with the pass's
//   "Scan Invisibles". The items' answers fold as an AND ("all") or an OR
//   ("any") does (ComVantorel_FerloFireTimeFold); an answer that settles the
//   result ends the scan with the fire time never, unless the node has
//   always-evaluate parts, which then still see every item. Every folder met
//   among the sub-files, and the file itself, get "Cover" in their records.
// - no sub-file at all (an empty folder, a missing path): no match; a folder
//   that holds only hidden items, with "Scan Invisibles" off, still counts
//   as having items that were not tested, so "all sub-files" holds for it.
// The match record given is not used; a delegate still hears about every
// evaluation on every item.
//
// The folder of the parent and sibling targets shares the file's context
// copy and its parent's "Contents" table, so the items are joined to their
// records in the file database and see the pass's process time, rule and
// "Scan Invisibles".
//
// A target above 5 raises "NSInternalInconsistencyException" with the
// reason "Invalid switch state on predicate target.".
class ComVantorel_FerloTargetCompoundBehaviour final : public ComVantorel_FerloCompoundBehaviour {
public:
    static inline const QString invalidTargetException = QStringLiteral("NSInternalInconsistencyException");
    static inline const QString invalidTargetReason = QStringLiteral("Invalid switch state on predicate target.");
    // The record key that marks a folder whose contents a condition covered.
    static inline const QString coverKey = QStringLiteral("Cover");

    static const ComVantorel_FerloTargetCompoundBehaviour& shared();
    // Whether `node` is a ComVantorel_FerloCompoundPredicate.
    static bool handles(const platform::CompoundPredicate& node);

    // All levels for the sub-file targets, else the compound's answer.
    quint64 ferloMaxDirectoryDepth(const platform::Predicate& node) const override;
    bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const FilePtr& file, double* predictedFireTime,
                                 bool* shouldPoll, const RecordPtr& record) const override;
    using ComVantorel_FerloCompoundBehaviour::ferloEvaluateWithObject;
    // The conversion of the compound; a converted node that is another
    // ComVantorel_FerloCompoundPredicate gets this node's target.
    platform::PredicatePtr ferloConvertUsingBlock(const platform::PredicatePtr& node,
                                                  const ConversionBlock& block) const override;
    // Keeps the class and the target.
    platform::PredicatePtr ferloPredicateWithSubpredicates(const platform::CompoundPredicate& node,
                                                           std::vector<platform::PredicatePtr> parts) const override;

private:
    ComVantorel_FerloTargetCompoundBehaviour() = default;

    bool scanItems(const platform::PredicatePtr& node, const FilePtr& file, quint64 target,
                   const ComVantorel_FerloTargetContextScope& scope, double* predictedFireTime,
                   bool* shouldPoll) const;
};
