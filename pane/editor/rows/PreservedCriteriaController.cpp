/*
 * Hands the stored predicate to the base class, keeps the reason beside it and shows the
 * predicate's format string, or nothing without a predicate.
 */
#include "pane/editor/rows/PreservedCriteriaController.h"

ComVantorel_FerloPreservedCriteriaController::ComVantorel_FerloPreservedCriteriaController(
    platform::PredicatePtr stored, QString reason)
    : ComVantorel_FerloCriteriaController(std::move(stored)), reason_(std::move(reason))
{
}

QString ComVantorel_FerloPreservedCriteriaController::displayText() const
{
    return predicate() ? predicate()->predicateFormat() : QString();
}
