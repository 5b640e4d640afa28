/*
 * Turns the rule sets' found-flags into names for the alert, clearing each flag it reports, so
 * that the same find is not announced twice.
 */
#include "pane/shell/RetiredActionAlert.h"

#include "model/rules/RuleSet.h"

QStringList ComVantorel_FerloRetiredActionAlert::takeFoundActionNames()
{
    QStringList names;
    if (ComVantorel_FerloRuleSet::foundKeywordActions()) {
        names.append(addKeywordsAction);
        ComVantorel_FerloRuleSet::resetFoundKeywordActions();
    }
    if (ComVantorel_FerloRuleSet::foundOpenMetaActions()) {
        names.append(addOpenMetaTagsAction);
        ComVantorel_FerloRuleSet::resetFoundOpenMetaActions();
    }
    return names;
}
