#pragma once

#include "model/rules/Rule.h"

#include <QString>
#include <QStringList>

// Why a rule cannot run, in words for the alert that appears when an invalid
// rule is switched on, so that the user need not look in the log: a rule
// kept as stored says its own reason; otherwise missing conditions or
// actions, actions of kinds that do not exist here, destination folders that
// cannot be found, and conditions that cannot be evaluated are each named.
class ComVantorel_FerloRuleProblems {
public:
    ComVantorel_FerloRuleProblems() = delete;

    // One sentence per problem; none for a valid rule.
    static QStringList reasons(const ComVantorel_FerloRule& rule);
    // `text`, then the reasons below it.
    static QString alertText(const QString& text, const ComVantorel_FerloRule& rule);
};
