#pragma once

#include "model/rules/RuleSet.h"
#include "model/rules/RuleSchema.h"

#include <QString>

// The rules a new user is offered on the first run: a few common jobs for a
// downloads folder, written with the operators of the rule vocabulary so
// that each opens in the rule editor as ordinary rows. They are imported
// switched off; destinations are below the home folder ("~/Pictures"), which
// an export writes host-independently.
class ComVantorel_FerloSampleRules {
public:
    ComVantorel_FerloSampleRules() = delete;

    // The set, or null with *error when a vocabulary operator or a folder
    // could not be had. `home` is the folder that stands for "~".
    static ComVantorel_FerloRuleSetPtr ruleSet(const ComVantorel_FerloRuleSchema& schema, const QString& home,
                                               QString* error);
};
