#pragma once

#include "pane/editor/rows/CriteriaController.h"

// A read-only condition row for a stored condition the rule editor cannot
// show or would not give back unchanged: a script condition, an operator or
// value the vocabulary lacks, a NOT of a shape no rule is made with. It
// keeps the stored object and gives that very object back as its criteria,
// so saving the rule writes it byte for byte; it shows the condition's text,
// is always valid, moves and goes like any row, and answers the custom-token
// questions from the stored object.
class ComVantorel_FerloPreservedCriteriaController final : public ComVantorel_FerloCriteriaController {
public:
    // `reason` says why the condition could not be edited (for the log and
    // the row's tool tip); it may be empty.
    ComVantorel_FerloPreservedCriteriaController(platform::PredicatePtr stored, QString reason);

    platform::PredicatePtr criteria() const override { return predicate(); }
    bool isValid() const override { return true; }
    bool isPreserved() const override { return true; }

    // The stored condition's text, as the row shows it.
    QString displayText() const;
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};
