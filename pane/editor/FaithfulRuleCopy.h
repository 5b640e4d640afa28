#pragma once

#include "model/rules/Rule.h"

// Copies of a rule as its rules file would give it back: unlike copy(),
// these keep a condition that reads a custom token tied to the very token
// its pattern captures, so an unchanged rule saves byte for byte, and share
// no object with the original (the previews evaluate them on other threads).
class ComVantorel_FerloFaithfulRuleCopy {
public:
    ComVantorel_FerloFaithfulRuleCopy() = delete;

    // The copy, through the rule's archive, with an identifier of its own as
    // a copy has; a rule the archive cannot carry is copied as objects.
    static ComVantorel_FerloRulePtr of(const ComVantorel_FerloRulePtr& rule);
};
