// The custom-token rules of moving and deleting rows, as tables over plain
// lists of what each row defines and refers to.

#include "pane/editor/rows/RowTokenRules.h"

#include "model/tokens/MatchToken.h"

#include <gtest/gtest.h>

namespace {

using Rules = ComVantorel_FerloRowTokenRules;
using Tokens = QList<platform::ObjectPtr>;
using Token = ComVantorel_FerloMatchToken;

// Each call makes a new token object, so two tokens of the same name are equal by name but not by
// identity.
platform::ObjectPtr token(const char* name)
{
    return Token::initCustomTokenWithName(QString::fromLatin1(name), Token::customText);
}

TEST(RowTokenRulesTest, AUseNeverEndsUpAboveItsDefinition)
{
    const platform::ObjectPtr a = token("a");
    const platform::ObjectPtr b = token("b");
    // 0 defines a, 1 uses a, 2 defines b and uses a, 3 plain, 4 uses b.
    const QList<Rules::RowTokens> rows{{{a}, {}}, {{}, {a}}, {{b}, {a}}, {}, {{}, {b}}};
    struct Case {
        const char* name;
        int from;
        int count;
        int to;
        Rules::Refusal refusal;
    };
    // `to` is a gap in the list as it stands before the move: 2 for row 1 is the place it already
    // has, and 5 is past the last row. Moving row 4 to 2 gives the order 0, 1, 4, 2, 3, which puts
    // the use of b above row 2 that defines it. Moving rows 0 and 1 to 4 gives 2, 3, 0, 1, 4: the
    // pair stays in order, but row 2 now uses a above its definition.
    const QList<Case> cases{
        {"a use above its definition", 1, 1, 0, Rules::Refusal::usesLaterDefinition},
        {"a use moved up but still below", 4, 1, 3, Rules::Refusal::none},
        {"a use above one of two definitions it needs", 4, 1, 2, Rules::Refusal::usesLaterDefinition},
        {"a definition below its use", 0, 1, 2, Rules::Refusal::definesEarlierUse},
        {"a definition moved down past plain rows only", 2, 1, 4, Rules::Refusal::none},
        {"a definition below its use further down", 2, 1, 5, Rules::Refusal::definesEarlierUse},
        {"a row and the use nested in it, moved together", 0, 2, 4, Rules::Refusal::definesEarlierUse},
        {"a block whose use is defined inside it", 0, 2, 0, Rules::Refusal::none},
        {"nowhere", 1, 1, 2, Rules::Refusal::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::moveRefusal(rows, c.from, c.count, c.to), c.refusal) << c.name;
    }
}

TEST(RowTokenRulesTest, OnlyTokensNoOtherRowDefinesAreOrphaned)
{
    const platform::ObjectPtr a = token("a");
    const platform::ObjectPtr b = token("b");
    // Another object with the name of `a`; the first two cases hold only if tokens are matched by
    // name.
    const platform::ObjectPtr otherA = token("a");
    struct Case {
        const char* name;
        Tokens own;
        Tokens others;
        Tokens uses;
        int orphans;
        int used;
    };
    // The numbers are the orphans expected and how many of those are used. A token the row defines
    // twice counts as one orphan, and a use of a token that is not orphaned does not count.
    const QList<Case> cases{
        {"defined elsewhere too (by name)", {a}, {otherA}, {a}, 0, 0},
        {"orphaned and used", {a}, {}, {otherA}, 1, 1},
        {"two orphans, one used", {a, b}, {}, {b}, 2, 1},
        {"defined twice by the row itself", {a, a}, {}, {a}, 1, 1},
        {"nothing defined", {}, {a}, {a}, 0, 0},
    };
    for (const Case& c : cases) {
        // Uses are compared with the orphans, not with all the row defines: in the first case a is
        // used, yet nothing is orphaned and the count stays 0.
        const Tokens orphans = Rules::orphans(c.own, c.others);
        EXPECT_EQ(orphans.size(), c.orphans) << c.name;
        EXPECT_EQ(Rules::intersection(orphans, c.uses).size(), c.used) << c.name;
    }
}

} // namespace
