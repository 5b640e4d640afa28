// The questions one rule answers: validity and the signature as they follow
// edits made in place, what the worker asks (extra pass, folder depth,
// size), copies and equality, the search text, what the rule refers to, and
// its table of custom tokens.

#include "tests/model/rules/RuleCaseSupport.h"

using namespace rulecase;

namespace {

// ------------------------------------------------------------ questions

TEST_F(RuleQuestions, ValidityNeedsConditionsActionsValidActionsAndRunnableConditions)
{
    // A decoded rule with a condition outside the vocabulary inside a group.
    const auto outside = [] {
        // The rule starts out valid, with one name condition and one stamp action, so only what is
        // appended next can spoil it.
        const RulePtr rule = ruletest::stampRule(QStringLiteral("Crafted"), QStringLiteral("a.txt"));
        // The odd condition sits beside a good one inside an OR group, so a check that looks at
        // the top-level conditions alone would miss it.
        rule->criteria().append(Value(anyOf({nameIs("b.txt"), conditions::custom(QStringLiteral("displayName"),
                                                                                   QStringLiteral("exit:"),
                                                                                   Value("x"))})));
        return roundTrip(Value(rule));
    };
    // Each case pairs a way of making an invalid rule with the smallest edit that repairs it.
    // Conditions and actions added in place count at once, while a changed option on an action
    // counts only after validate().
    struct Case {
        const char* what;
        std::function<RulePtr()> make;
        std::function<void(Rule&)> mend; // an edit in place after which the rule is valid; none: never
        bool needsValidate;              // the mend shows only after validate()
    } cases[] = {
        {"no conditions",
         [] {
             auto rule = ruletest::stampRule(QStringLiteral("Empty"), QStringLiteral("a.txt"));
             rule->setCriteria(Array{});
             return rule;
         },
         [](Rule& rule) { rule.criteria().append(Value(nameIs("a.txt"))); }, false},
        {"no actions",
         [] {
             auto rule = ruletest::stampRule(QStringLiteral("Idle"), QStringLiteral("a.txt"));
             rule->setActions(Array{});
             return rule;
         },
         [](Rule& rule) { rule.actions().append(Value(stamp("one"))); }, false},
        {"an invalid action",
         [] {
             auto rule = ruletest::stampRule(QStringLiteral("Broken"), QStringLiteral("a.txt"));
             // The bad action is appended behind the good one that stampRule made, which is why
             // the mend reaches for back() and not front().
             rule->actions().append(Value(stamp("bad", Dictionary{{QStringLiteral("invalid"), true}})));
             // The answer may be cached, so it is worked out afresh once the invalid action is in.
             rule->validate();
             return rule;
         },
         [](Rule& rule) { rule.actionList().back()->options().setValue(QStringLiteral("invalid"), false); }, true},
        {"a decoded condition outside the vocabulary", outside, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulePtr rule = c.make();
        ASSERT_TRUE(rule);
        EXPECT_FALSE(rule->isValid());
        // Asked twice on purpose: the second answer may come from the cache and has to agree with
        // the first.
        EXPECT_FALSE(rule->isValid());
        // An empty std::function converts to false, which marks the case without a mend. For it
        // even validate() must not turn the answer round.
        if (!c.mend) {
            rule->validate();
            EXPECT_FALSE(rule->isValid());
            continue;
        }
        c.mend(*rule);
        if (c.needsValidate) {
            // The action is already mended here, yet the old answer has to stand. This pins down
            // that options are not watched, so code that changes them must call validate() itself.
            EXPECT_FALSE(rule->isValid()) << "cached until validate()";
            rule->validate();
        }
        EXPECT_TRUE(rule->isValid());
    }

    // The cache holds a valid answer just as long.
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Valid"), QStringLiteral("a.txt"));
    EXPECT_TRUE(rule->isValid());
    // The reverse of the invalid action above: the option now breaks a rule whose valid answer was
    // just cached, and that answer too stays until validate().
    rule->actionList().front()->options().setValue(QStringLiteral("invalid"), true);
    EXPECT_TRUE(rule->isValid());
    rule->validate();
    EXPECT_FALSE(rule->isValid());
}

// The signature is read from the live conditions and actions each time it is asked for, with no
// call to validate() or invalidate() between an edit and the next reading.
TEST_F(RuleQuestions, TheSignatureFollowsEditsMadeInPlaceAtOnce)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Signed"), QStringLiteral("a.txt"));
    // Caches an edit in place leaves alone must not feed the signature.
    rule->cachedPredicate();
    rule->searchText();
    // The starting form: the conditions in the first braces, then a colon, then each action in
    // parentheses as type, parameter and options.
    EXPECT_EQ(rule->ruleSignature(), QStringLiteral("{displayName ==[cd] \"a.txt\"}:{(teststamp:one,{})}"));

    // The cases build on one another, as all edits go to the same rule. The last signature
    // therefore still shows the parameter uno and the option from the first two edits, and
    // reordering the cases would break the expected texts.
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* signature;
    } cases[] = {
        {"an option set in place",
         [&] { rule->actionList().front()->options().setValue(QStringLiteral("replaceExisting"), true); },
         "{displayName ==[cd] \"a.txt\"}:{(teststamp:one,{replaceExisting = 1;})}"},
        {"a parameter changed in place", [&] { rule->actionList().front()->setParameter(Value("uno")); },
         "{displayName ==[cd] \"a.txt\"}:{(teststamp:uno,{replaceExisting = 1;})}"},
        {"a condition appended in place", [&] { rule->criteria().append(Value(nameIs("b.txt"))); },
         "{displayName ==[cd] \"a.txt\" AND displayName ==[cd] \"b.txt\"}:{(teststamp:uno,{replaceExisting = 1;})}"},
        {"an action appended in place", [&] { rule->actions().append(Value(stamp("two"))); },
         "{displayName ==[cd] \"a.txt\" AND displayName ==[cd] \"b.txt\"}:"
         "{(teststamp:uno,{replaceExisting = 1;})(teststamp:two,{})}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edit runs here and not while the table is built, so each signature is compared right
        // after its own change.
        c.edit();
        EXPECT_EQ(rule->ruleSignature(), QString::fromUtf8(c.signature));
    }
}

// Two different rules meet here. A condition on the date matched asks for the extra pass whether
// negated or not, and a change condition only if the negations around it cancel out.
TEST_F(RuleQuestions, AnExtraPassForTheDateMatchedAndForChangesThatAreNotNegated)
{
    const auto dateMatched = [](const Operator& op) {
        return ruletest::leaf("dateMatched", op, Value(platform::Date(700000000.0)));
    };
    // The negation is put on the operator itself. The cases below also negate through an enclosing
    // NOT, and both ways have to count.
    const auto didChange = [](bool isNegated) {
        const Operator op = ruletest::custom("ferloDidChange:");
        return ruletest::leaf("tags", isNegated ? negated(op) : op, Value());
    };
    // Here the date matched stands on the right-hand side, as a key path that another attribute is
    // compared with, so looking at left-hand attributes alone would not find it.
    const PredicatePtr onMatchDate = ruletest::leaf(
        "dateLastModified", greaterThan(), Value(platform::Expression::expressionForKeyPath(QStringLiteral("dateMatched"))));
    // Negation goes by parity: a change under one NOT, even with a group in between, gives false,
    // while under two NOTs it gives true again. The last case shows that a custom operator as such
    // does not ask for the pass.
    struct Case {
        const char* what;
        std::vector<PredicatePtr> criteria;
        bool extraPass;
    } cases[] = {
        {"plain conditions", {nameIs("a.txt"), ruletest::leaf("sizeObject", greaterThan(), Value(1))}, false},
        {"the date matched as the attribute", {nameIs("a.txt"), dateMatched(greaterThan())}, true},
        {"the date matched as the value", {onMatchDate}, true},
        {"the date matched, negated", {dateMatched(negated(greaterThan()))}, true},
        {"the date matched in a group", {anyOf({nameIs("a.txt"), dateMatched(greaterThan())})}, true},
        {"a change", {didChange(false)}, true},
        {"a change in a group", {anyOf({nameIs("a.txt"), didChange(false)})}, true},
        {"a negated change", {didChange(true)}, false},
        {"a change in a negated group", {noneOf(anyOf({nameIs("a.txt"), didChange(false)}))}, false},
        {"a change under two NOTs", {noneOf(noneOf(didChange(false)))}, true},
        {"another custom operator", {ruletest::leaf("dateLastModified", ruletest::custom("ferloIsInTheLast:"),
                                                    Value(3600))},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No actions are set, so the expected answers rest on the conditions alone.
        const RulePtr rule = Rule::initWithName(QStringLiteral("Pass"));
        Array criteria;
        for (const PredicatePtr& condition : c.criteria)
            criteria.append(Value(condition));
        rule->setCriteria(criteria);
        EXPECT_EQ(rule->requiresExtraPass(), c.extraPass);
    }
}

// The result is the maximum over conditions and actions, with Rule::allLevels above any number.
TEST_F(RuleQuestions, FolderDepthIsTheDeepestThatAConditionOrAnActionNeeds)
{
    // An action that reports whatever depth the case wants, so that the share of the actions can
    // be set apart from that of the conditions.
    const auto probe = [](quint64 depth) {
        auto action = std::make_shared<ProbeAction>();
        action->depth = depth;
        return Value(action);
    };
    // The size of a folder depends on everything below it, so this condition needs all levels,
    // also from inside a group.
    const PredicatePtr size = ruletest::leaf("sizeObject", greaterThan(), Value(1000));
    // Counting the items needs just the folder's direct content, one level.
    const PredicatePtr items = ruletest::leaf("subitemCount", greaterThan(), Value(3));
    // In the case two levels down the count of items gives 1 and the actions give 0 and 2, so the
    // answer is 2. In the last case allLevels comes before 2, so a later, smaller depth must not
    // replace it.
    struct Case {
        const char* what;
        std::vector<PredicatePtr> criteria;
        Array actions;
        quint64 depth;
    } cases[] = {
        {"plain", {nameIs("a.txt")}, Array{probe(0)}, 0},
        {"a count of items", {nameIs("a.txt"), items}, Array{probe(0)}, 1},
        {"the size", {nameIs("a.txt"), size}, Array{probe(0)}, Rule::allLevels},
        {"the size in a group", {anyOf({nameIs("a.txt"), size})}, Array{probe(0)}, Rule::allLevels},
        {"an action two levels down", {items}, Array{probe(0), probe(2)}, 2},
        {"an action at all levels", {nameIs("a.txt")}, Array{probe(Rule::allLevels), probe(2)}, Rule::allLevels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulePtr rule = Rule::initWithName(QStringLiteral("Depth"));
        Array criteria;
        for (const PredicatePtr& condition : c.criteria)
            criteria.append(Value(condition));
        rule->setCriteria(criteria);
        rule->setActions(c.actions);
        EXPECT_EQ(rule->maxDirectoryDepth(), c.depth);
    }
}

// Unlike the folder depth, which looks into groups, this question stops at the top level: the same
// size condition inside a group answers false.
TEST_F(RuleQuestions, TheSizeIsUsedOnlyByATopLevelSizeCondition)
{
    const auto size = [](const Operator& op) { return ruletest::leaf("sizeObject", op, Value(1000)); };
    struct Case {
        const char* what;
        PredicatePtr condition;
        bool usesSize;
    } cases[] = {
        {"the size", size(greaterThan()), true},
        {"the size, negated", size(negated(greaterThan())), true},
        {"the size in a group", anyOf({nameIs("a.txt"), size(greaterThan())}), false},
        {"the name", nameIs("a.txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulePtr rule = ruletest::stampRule(QStringLiteral("Size"), QStringLiteral("a.txt"));
        // The condition lands second, behind the name condition from stampRule, so the search has
        // to go past the first one.
        rule->criteria().append(Value(c.condition));
        EXPECT_EQ(rule->usesSize(), c.usesSize);
    }
}

// ------------------------------------------------------------ copies and equality

TEST_F(RuleCopies, ACopyIsAnEqualRuleOfItsOwn)
{
    // Two actions with different parameters, so that the copy can be edited at the front and at
    // the back below.
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Invoices"), QStringLiteral("invoice.pdf"),
                                             {QStringLiteral("archive"), QStringLiteral("tag")});
    rule->setNote(QStringLiteral("Bills"));
    // Type and target are moved off their defaults, because a copy that forgot them would
    // otherwise still compare equal.
    rule->setPredicateType(2);
    rule->setPredicateTarget(Compound::parent);
    rule->criteria().append(Value(anyOf({nameIs("a.txt"), nameIs("b.txt")})));
    // Kept as text from before the copy is made, to prove at the end that no edit of the copy
    // reached the original.
    const QString signature = rule->ruleSignature();

    const auto copy = std::dynamic_pointer_cast<Rule>(rule->copy());
    ASSERT_TRUE(copy);
    // The identifier is the one thing that has to differ. Equality leaves it out, which is why the
    // next checks can still hold.
    EXPECT_NE(copy->identifierString(), rule->identifierString());
    EXPECT_TRUE(copy->isEqual(*rule));
    EXPECT_TRUE(rule->isEqual(*copy));
    EXPECT_EQ(copy->hash(), rule->hash());
    EXPECT_EQ(copy->ruleSignature(), signature);
    ASSERT_EQ(copy->criteriaList().size(), 2u);
    // This compares pointers, not contents: equal conditions must still be separate nodes in the
    // two rules.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NE(copy->criteriaList()[i], rule->criteriaList()[i]) << "a node's side data is its rule's own";
    // An action points back to its rule. The copied actions must name the copy, or they would act
    // on behalf of the original.
    for (const auto& action : copy->actionList())
        EXPECT_EQ(action->rule(), copy);
    // The other direction: making the copy must not have moved the original's own actions over to
    // it.
    for (const auto& action : rule->actionList())
        EXPECT_EQ(action->rule(), rule);

    // The copy is now edited at each depth: a new condition, an option, a parameter and a new
    // action. A list, an action or an options object shared between the two would show in the
    // checks that follow.
    copy->criteria().append(Value(nameIs("c.txt")));
    copy->actionList().front()->options().setValue(QStringLiteral("replaceExisting"), true);
    copy->actionList().back()->setParameter(Value("label"));
    copy->actions().append(Value(stamp("three")));
    // Still the name condition and the group, while the copy now has three conditions.
    EXPECT_EQ(rule->criteria().count(), 2);
    EXPECT_EQ(rule->actions().count(), 2);
    EXPECT_TRUE(rule->actionList().front()->options().isEmpty());
    EXPECT_EQ(rule->ruleSignature(), signature);
}

// Identifier, active state and modification date stay outside equality, so rules that differ only
// in these count as the same.
TEST_F(RuleCopies, EqualityIsNameNoteTypeTargetConditionsAndActions)
{
    // Each call builds a separate rule with its own identifier but the same content, so every case
    // differs from the base by its one edit.
    const auto make = [] {
        const RulePtr rule = ruletest::stampRule(QStringLiteral("Invoices"), QStringLiteral("invoice.pdf"));
        rule->setNote(QStringLiteral("Bills"));
        return rule;
    };
    const RulePtr base = make();
    struct Case {
        const char* what;
        std::function<void(Rule&)> edit;
        bool equal;
    } cases[] = {
        {"its own identifier", [](Rule&) {}, true},
        {"inactive", [](Rule& r) { r.setActive(false); }, true},
        {"a date", [](Rule& r) { r.setDateLastModified(platform::Date(1.0)); }, true},
        {"the name", [](Rule& r) { r.setName(QStringLiteral("Receipts")); }, false},
        {"the note", [](Rule& r) { r.setNote(QStringLiteral("Receipts")); }, false},
        {"no note", [](Rule& r) { r.setNote(QString()); }, false},
        {"the type", [](Rule& r) { r.setPredicateType(2); }, false},
        {"the target", [](Rule& r) { r.setPredicateTarget(Compound::parent); }, false},
        {"a condition's value", [](Rule& r) { r.setCriteria(Array{Value(nameIs("receipt.pdf"))}); }, false},
        {"one more condition", [](Rule& r) { r.criteria().append(Value(nameIs("b.txt"))); }, false},
        {"an action's parameter", [](Rule& r) { r.actionList().front()->setParameter(Value("two")); }, false},
        {"an action's option",
         [](Rule& r) { r.actionList().front()->options().setValue(QStringLiteral("replaceExisting"), true); }, false},
        {"one more action", [](Rule& r) { r.actions().append(Value(stamp("two"))); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rule per case keeps the edits from adding up, unlike the signature cases above.
        const RulePtr other = make();
        c.edit(*other);
        EXPECT_EQ(base->isEqual(*other), c.equal);
        // Asked from both sides, since equality has to be symmetric.
        EXPECT_EQ(other->isEqual(*base), c.equal);
        // Equal rules must have equal hashes. Nothing is asked of unequal ones, because their
        // hashes may collide.
        if (c.equal) {
            EXPECT_EQ(other->hash(), base->hash());
        }
    }
    // An action is not a rule, so comparing with one has to give false and not fail on the foreign
    // type.
    EXPECT_FALSE(base->isEqual(*stamp("one")));
}

// ------------------------------------------------------------ search text

TEST_F(RuleSearch, TheTextHoldsNameNoteConditionsAndActionsDecomposed)
{
    // Name, note, condition and action each carry an accented letter, so a part that skipped
    // decomposition would be noticed.
    const RulePtr rule = Rule::initWithName(QStringLiteral("Café"));
    rule->setNote(QStringLiteral("Notizen für später"));
    rule->setCriteria(Array{Value(nameIs("Résumé.pdf"))});
    rule->setActions(Array{Value(stamp("Ablage Bücher"))});

    // The parts have to be in the text under each of these predicate types, not just under the
    // default one.
    for (const quint64 type : {0u, 1u, 2u}) {
        SCOPED_TRACE(type);
        rule->setPredicateType(type);
        const QString text = rule->searchText();
        // Decomposing an already decomposed text changes nothing, so this equality holds only if
        // no composed letter is left in it.
        EXPECT_EQ(text, nfd(text));
        for (const char* part : {"Café", "Notizen für später", "Résumé.pdf", "Ablage Bücher"})
            EXPECT_TRUE(text.contains(nfd(QString::fromUtf8(part)))) << part << " in " << text.toStdString();
    }
    // The pattern spells the accent as a plain e followed by U+0301, as the stored text does. The
    // caret and the trailing space also fix that the name comes first and is set off by a space.
    EXPECT_TRUE(rule->searchContentWithRegex(QRegularExpression(QStringLiteral(u"^Cafe\u0301 "))));
    EXPECT_TRUE(rule->searchContentWithRegex(QRegularExpression(QStringLiteral(u"Re\u0301sume\u0301"))));
    EXPECT_FALSE(rule->searchContentWithRegex(QRegularExpression(QStringLiteral("Rechnung"))));
    // A pattern that does not compile finds nothing, and the caller gets a plain false.
    EXPECT_FALSE(rule->searchContentWithRegex(QRegularExpression(QStringLiteral("(unclosed"))));

    // The setter has to drop the cached text by itself, as nothing else is called before the next
    // search.
    rule->setName(QStringLiteral("Rechnungen"));
    EXPECT_TRUE(rule->searchContentWithRegex(QRegularExpression(QStringLiteral("^Rechnungen "))));
    // The shortened word stops before the accent, so it would find the old name in composed and
    // decomposed form alike.
    EXPECT_FALSE(rule->searchText().contains(QStringLiteral("Caf")));

    rule->criteria().append(Value(nameIs("Zürich.txt")));
    // Appending in place goes past the setters, so the cached search text has to be dropped by
    // hand before the new condition can appear in it.
    rule->invalidate();
    EXPECT_TRUE(rule->searchText().contains(nfd(QStringLiteral("Zürich.txt"))));
}

// ------------------------------------------------------------ references

TEST_F(RuleReferences, TagsAreTheDistinctTagsOfTagListConditionsAndActions)
{
    // Builds a condition whose value is a list of tags. The form matters, since a tags condition
    // with a single string is not collected.
    const auto tags = [](std::initializer_list<const char*> names) {
        Array list;
        for (const char* name : names)
            list.append(Value(name));
        return ruletest::leaf("tags", ruletest::equalTo(), Value(list));
    };
    const RulePtr rule = Rule::initWithName(QStringLiteral("Tags"));
    // Only the two tag lists count, the second although it sits under a NOT in a group. The name
    // Green, the single string and the list on the comment attribute are there to be passed over.
    rule->setCriteria(Array{
        Value(tags({"Red", "Blue"})),
        Value(anyOf({nameIs("Green"), noneOf(tags({"Blue", "Green"}))})),
        Value(ruletest::leaf("tags", ruletest::equalTo(), Value("Single"))),
        Value(ruletest::leaf("comment", ruletest::equalTo(), Value(Array{Value("Comment")}))),
    });
    const auto probe = std::make_shared<ProbeAction>();
    // Green is already known from the conditions, so the action adds just Yellow.
    probe->tags = QStringList{"Green", "Yellow"};
    rule->setActions(Array{Value(probe)});
    // The order is that of first appearance, conditions before actions: Red and Blue, then Green
    // from the group, then Yellow from the action.
    EXPECT_EQ(rule->referencedTags(), (QStringList{"Red", "Blue", "Green", "Yellow"}));
}

// Both lists are gathered through groups and NOTs, and a negated operator does not keep a
// condition out.
TEST_F(RuleReferences, NonstandardAttributesAndKindsAtEveryLevel)
{
    const RulePtr rule = Rule::initWithName(QStringLiteral("Attributes"));
    // Attributes are picked by their prefix. A kind needs two things, the typeObject attribute and
    // a value with the ferlokind: prefix, so public.plain-text fails on the value and public.movie
    // on the attribute.
    rule->setCriteria(Array{
        Value(ruletest::leaf("ferlospot:kMDItemAuthors", ruletest::equalTo(), Value("Ada"))),
        Value(anyOf({nameIs("a.txt"),
                     noneOf(ruletest::leaf("ferlobuiltin:pageCount", greaterThan(), Value(2))),
                     ruletest::leaf("typeObject", ruletest::equalTo(), Value("ferlokind:public.image"))})),
        Value(ruletest::leaf("typeObject", ruletest::equalTo(), Value("public.plain-text"))),
        Value(ruletest::leaf("kind", ruletest::equalTo(), Value("ferlokind:public.movie"))),
        Value(ruletest::leaf("typeObject", negated(ruletest::equalTo()), Value("ferlokind:public.audio"))),
    });
    EXPECT_EQ(rule->referencedNonstandardAttributes(),
              (QStringList{"ferlospot:kMDItemAuthors", "ferlobuiltin:pageCount"}));
    EXPECT_EQ(rule->referencedSpotlightKinds(), (QStringList{"ferlokind:public.image", "ferlokind:public.audio"}));
}

// ------------------------------------------------------------ custom tokens

TEST_F(RuleTokens, TheTableHoldsOneCopyPerNameThatEveryTokenOfThatNamePointsAt)
{
    const auto year = TableToken::match(QStringLiteral("Year"));
    // Given to the definition only so that the end of the test can show that the table's copy does
    // not take them along.
    year->setSubTokens(Array{Value("part")});
    const auto client = TableToken::match(QStringLiteral("Client"));
    const auto yearAgain = TableToken::match(QStringLiteral("Year"));
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Tokens"), QStringLiteral("a.txt"));
    // Two separate tokens share the name Year, one of them inside a group, so the search for
    // tokens has to go down into groups and join them by name.
    rule->setCriteria(Array{Value(patternOf({year, client})), Value(anyOf({nameIs("a.txt"), patternOf({yearAgain})}))});
    // Left from a condition the editor took away.
    rule->registerToken(TableToken::match(QStringLiteral("Old")));
    // Setting the conditions does not touch the table by itself. It still holds just the leftover
    // entry.
    ASSERT_EQ(tableNames(*rule), QStringList{"Old"});

    // The table is rebuilt from the tokens that the conditions use: Old has no user and goes, and
    // the names come in the order they are first met.
    rule->fixCustomMatchTokens();
    EXPECT_EQ(tableNames(*rule), (QStringList{"Year", "Client"}));
    const platform::ObjectPtr canonicalYear = tableEntry(*rule, QStringLiteral("Year"));
    // The entry is a separate object, so a token in a condition is never itself part of the table.
    EXPECT_NE(canonicalYear, year);
    EXPECT_EQ(year->sourceToken(), canonicalYear);
    EXPECT_EQ(yearAgain->sourceToken(), canonicalYear);
    EXPECT_EQ(client->sourceToken(), tableEntry(*rule, QStringLiteral("Client")));
    // The entry is the end of the chain: tokens point at it, and it points at nothing.
    EXPECT_FALSE(registry(canonicalYear)->sourceToken());
    EXPECT_TRUE(registry(canonicalYear)->subTokens().isEmpty());

    // Fixing again is the same table, so that saving twice writes the same bytes.
    const Rule::TokenList table = rule->customAttributes();
    rule->fixCustomMatchTokens();
    EXPECT_EQ(rule->customAttributes(), table);
}

// Registering links the token it is given to a table entry of that name, and only adds an entry if
// there is none yet.
TEST_F(RuleTokens, RegisteringFindsTheEntryOfTheNameOrAddsACopyOfTheDefinition)
{
    const RulePtr rule = Rule::initWithName(QStringLiteral("Register"));
    const auto year = TableToken::match(QStringLiteral("Year"));
    rule->registerToken(year);
    ASSERT_EQ(rule->customAttributes().size(), 1);
    const platform::ObjectPtr entry = rule->customAttributes().front();
    EXPECT_NE(entry, year);
    EXPECT_EQ(year->sourceToken(), entry);

    const auto sameName = TableToken::match(QStringLiteral("Year"));
    rule->registerToken(sameName);
    // The second Year adds nothing and is tied to the entry that the first one created.
    EXPECT_EQ(rule->customAttributes().size(), 1);
    EXPECT_EQ(sameName->sourceToken(), entry);

    // A format token brings the definition it reads.
    const auto definition = TableToken::match(QStringLiteral("Client"));
    // This token refers to its definition instead of being one, so registering it has to follow
    // the reference to find what to copy.
    const auto reader = TableToken::reading(QStringLiteral("Client"), definition);
    rule->registerToken(reader);
    EXPECT_EQ(tableNames(*rule), (QStringList{"Year", "Client"}));
    EXPECT_EQ(reader->sourceToken(), tableEntry(*rule, QStringLiteral("Client")));
    // The link has moved from the loose definition to the table's own copy, so the reader now
    // shares the entry with other tokens named Client.
    EXPECT_NE(reader->sourceToken(), definition);

    // One without a definition is an orphan; an object that is no token is nothing.
    const auto orphan = TableToken::reading(QStringLiteral("Nobody"), nullptr);
    rule->registerToken(orphan);
    // Registration takes any object, and an action passed in is left out without an entry.
    rule->registerToken(stamp("no token"));
    EXPECT_EQ(tableNames(*rule), (QStringList{"Year", "Client"}));
    EXPECT_FALSE(orphan->sourceToken());
}

// Archiving itself brings the table into shape: the test never calls fixCustomMatchTokens(), yet
// the table is full and numbered afterwards.
TEST_F(RuleTokens, WhatIsWrittenHasUniqueIdentifiersAndReadsBackAsOneTable)
{
    // Definitions the editor gave no identifier, and two that clash.
    const auto year = TableToken::match(QStringLiteral("Year"));
    // Client and Project both claim 7, so at least one of them has to get another number on
    // writing.
    const auto client = TableToken::match(QStringLiteral("Client"), 7);
    const auto project = TableToken::match(QStringLiteral("Project"), 7);
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Tokens"), QStringLiteral("a.txt"));
    // Year is used a second time through another token, which must not lead to a fourth entry.
    rule->setCriteria(Array{Value(patternOf({year, client})), Value(patternOf({project, TableToken::match("Year")}))});

    const QByteArray bytes = archived(Value(rule));
    QList<quint64> identifiers;
    for (const platform::ObjectPtr& token : rule->customAttributes()) {
        const auto identifier = registry(token)->identifier();
        // The identifier is optional and is read through the pointer below, so its absence has to
        // end the test here.
        ASSERT_TRUE(identifier.has_value()) << registry(token)->name().toStdString();
        EXPECT_NE(*identifier, 0u);
        EXPECT_FALSE(identifiers.contains(*identifier)) << registry(token)->name().toStdString();
        identifiers << *identifier;
    }
    // Year, Client and Project. The count also guards the loop above, which would check nothing if
    // the table were empty.
    EXPECT_EQ(identifiers.size(), 3);
    EXPECT_EQ(archived(Value(rule)), archived(Value(rule))) << "saving again changes nothing";

    const RulePtr read = decoded(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(tableNames(*read), tableNames(*rule));
    // Entries are paired by name, so this shows that each definition kept its number through
    // writing and reading.
    for (const platform::ObjectPtr& token : read->customAttributes())
        EXPECT_EQ(registry(token)->identifier(),
                  registry(tableEntry(*rule, registry(token)->name()))->identifier());
    // After reading, the tokens in the conditions must point at the very entries of the decoded
    // table, not at equal objects beside it.
    for (const platform::ObjectPtr& token : read->customMatchTokens())
        EXPECT_TRUE(read->customAttributes().contains(registry(token)->sourceToken()));
}

// Copying a rule has to copy its tokens and its table together and tie the new tokens to the new
// table. A link left to the old entry would make the two rules share what they capture.
TEST_F(RuleTokens, ACopyHasATableOfItsOwn)
{
    const auto year = TableToken::match(QStringLiteral("Year"), 11);
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Tokens"), QStringLiteral("a.txt"));
    rule->setCriteria(Array{Value(patternOf({year}))});
    rule->fixCustomMatchTokens();
    const platform::ObjectPtr entry = tableEntry(*rule, QStringLiteral("Year"));

    const auto copy = std::dynamic_pointer_cast<Rule>(rule->copy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(tableNames(*copy), QStringList{"Year"});
    const platform::ObjectPtr copiedEntry = copy->customAttributes().front();
    EXPECT_NE(copiedEntry, entry);
    // These are the tokens found in the copy's conditions, as opposed to the table entries read
    // above.
    const Rule::TokenList copiedTokens = copy->customMatchTokens();
    ASSERT_EQ(copiedTokens.size(), 1);
    EXPECT_NE(copiedTokens.front(), year);
    EXPECT_EQ(registry(copiedTokens.front())->sourceToken(), copiedEntry);
    EXPECT_EQ(year->sourceToken(), entry) << "the original keeps its own table";
    EXPECT_EQ(rule->customAttributes(), Rule::TokenList{entry});
}

TEST_F(RuleTokens, EachEvaluationStartsFromClearedTokensAndTheRecordGetsWhatTheyCaptured)
{
    const RulePtr rule = Rule::initWithName(QStringLiteral("Capture"));
    // Registering stores a copy, so the test takes the entry back out of the table and watches
    // that one.
    rule->registerToken(TableToken::match(QStringLiteral("Name")));
    const auto entry = std::dynamic_pointer_cast<ComVantorel_FerloMatchToken>(rule->customAttributes().front());
    ASSERT_TRUE(entry);
    // What the token held when the condition looked at it.
    auto seen = std::make_shared<Value>();
    // Stands in for a matching condition: it first notes what the token holds, then stores the
    // file's name in it as a capture would, and always matches.
    rule->setCriteria(Array{Value(std::make_shared<RecordingPredicate>(
        QStringLiteral("CAPTURE"), [entry, seen](const QString& name) {
            *seen = entry->objectValue();
            entry->setObjectValue(Value(name));
            return true;
        }))});
    rule->setActions(Array{Value(stamp("one"))});

    // A stale value, as an earlier evaluation would leave it. It must be gone before the condition
    // runs.
    entry->setObjectValue(Value("left from the last file"));
    const auto item = file(QStringLiteral("a.txt"));
    const auto record = std::make_shared<Record>(rule, item);
    EXPECT_TRUE(rule->matchesObject(item, record));
    EXPECT_TRUE(seen->isNull());
    // The record was filled after the conditions ran, as it holds the name that the predicate
    // stored. This also proves that the predicate was called, since seen would be null without it
    // too.
    EXPECT_EQ(record->valueForToken(entry), Value("a.txt"));

    // The token now holds a.txt from the run before, so this evaluation has a real leftover to
    // clear. It also runs without a record, which is optional.
    EXPECT_TRUE(rule->matchesObject(file(QStringLiteral("b.txt"))));
    EXPECT_TRUE(seen->isNull());
}


} // namespace
