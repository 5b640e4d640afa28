/*
 * Builds in memory a rule whose condition captures a custom token and whose rename action either
 * uses that token or takes a fixed name, so a test can have the definition with or without a use.
 */
#pragma once

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"

namespace sheettest {

// "Name matches Invoice <client>", then "Rename" to "<client>.pdf" (the
// action uses the token the condition captures) or, without
// `actionUsesToken`, to "x.pdf".
inline RulePtr clientRenameRule(bool actionUsesToken = true)
{
    using Token = ComVantorel_FerloMatchToken;
    auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    client->setSubTokens(platform::Array{Token::tokenWithName(QStringLiteral("word"))});
    const platform::Array pattern{QStringLiteral("Invoice "), platform::Value(platform::ObjectPtr(client))};
    // The action gets what tokenForFormatting() returns, while `client` itself stays in the
    // condition's pattern.
    const platform::Array name = actionUsesToken
                                     ? platform::Array{platform::Value(client->tokenForFormatting()), QStringLiteral(".pdf")}
                                     : platform::Array{QStringLiteral("x.pdf")};
    RulePtr rule = ruleWith(
        QStringLiteral("Invoices by client"),
        {leaf("name", "string matches", platform::Value(ComVantorel_FerloPattern::patternWithArray(pattern)))},
        {actionNamed(QStringLiteral("rename"), platform::Value(name))});
    // Called once the condition and the action are both in the rule, so that it works on the
    // finished rule.
    rule->fixCustomMatchTokens();
    return rule;
}

} // namespace sheettest
