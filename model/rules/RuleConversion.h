#pragma once

#include "model/rules/Rule.h"

#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/Predicate.h"

#include <functional>

class ComVantorel_FerloRuleSet;

// The version steps of ComVantorel_FerloArchiveConversion over the rules of
// one set: each rewrites the conditions, actions or tokens that an older
// archive stores into their present form. Rules kept as stored are skipped.
//
// Top-level rewrites look through a NOT to the comparison it negates and
// wrap the result in a NOT again; tree walks (ferloConvertUsingBlock) reach
// every comparison. Rewritten comparisons are rebuilt with
// ferloPredicateWithAttribute; a comparison that cannot be rebuilt stays
// as it was.
class ComVantorel_FerloRuleConversion {
public:
    explicit ComVantorel_FerloRuleConversion(ComVantorel_FerloRuleSet& set) : set_(set) {}

    void renameOldSelectors();                  // 0 -> 1
    void convertFileTypesAndEquality();         // 1 -> 2
    void convertWildcardLikeToContains();       // 2 -> 3
    void convertSizeAndTypeKeyPaths();          // 4 -> 5
    void copyPatternParameters();               // 5 -> 6
    void copyRules();                           // 6 -> 7
    void convertKeywordsAndComments();          // 7 -> 8
    void convertLikeToEqual();                  // 8 -> 9
    void convertDisplayNames();                 // 9 -> 10
    void renameActionOptions();                 // 10, 11 -> 12
    void convertSourcesAndLike();               // 12, 13 -> 14
    void convertDateValuesAndEmptyConditions(); // 14 -> 15
    void convertTargetsAndListOperators();      // 15 -> 16
    void splitReplacingTags();                  // 16 -> 17
    void convertScriptsAndFixCustomTokens();    // 17 -> 18
    void convertTokensAndMediaActions();        // 18 -> 19
    void widenScriptListSelections();           // 19 -> 20
    void convertRankingConditions();            // 20 -> 21
    void moveTargetsInsideNegations();          // 21 -> 22

    // Size conditions counted in binary units get the same count of SI
    // units; the set is marked dirty for each condition converted. True
    // when one was.
    bool convertSizesToSI();

    // In debug mode, top-level rewrites log the condition before and after.
    void setLogsRewrites(bool logs) { logsRewrites_ = logs; }

    // A ranking condition lay too deep to convert.
    bool rankingConversionFailed() const { return rankingFailed_; }

    // What a top-level rewrite answers: the replacement (null keeps the
    // comparison) and whether a NOT around it goes away.
    struct Rewritten {
        platform::PredicatePtr node;
        bool dropsNegation = false;
    };
    using TopLevelRewrite = std::function<Rewritten(const platform::ComparisonPredicate& comparison, bool negated)>;
    using TreeRewrite = std::function<platform::PredicatePtr(const platform::ComparisonPredicate& comparison)>;

private:
    std::vector<ComVantorel_FerloRulePtr> convertibleRules() const;
    void rewriteTopLevel(const TopLevelRewrite& rewrite);
    void rewriteTree(const TreeRewrite& rewrite);
    // The actions of every rule, last to first; the answer replaces the
    // action (an empty list removes it, more than one inserts).
    using ActionRewrite = std::function<std::vector<ComVantorel_FerloRule::ActionPtr>(
        const ComVantorel_FerloRule::ActionPtr& action)>;
    void rewriteActions(const ActionRewrite& rewrite);
    void rewritePatternTokens(const std::function<platform::ObjectPtr(const platform::ObjectPtr& token)>& rewrite);

    ComVantorel_FerloRuleSet& set_;
    bool rankingFailed_ = false;
    bool logsRewrites_ = false;
};
