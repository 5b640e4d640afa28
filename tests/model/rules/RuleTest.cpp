// One rule on its own: what a new rule is, its keyed archive (what is
// written, what older, identifier-less or damaged archives give), the
// combined condition over real files, and the run of its actions.

#include "tests/model/rules/RuleCaseSupport.h"

using namespace rulecase;

namespace {

// ------------------------------------------------------------ a new rule

TEST_F(RuleFields, ANewRuleIsActiveAndTestsAllConditionsOnTheFileUnderItsOwnIdentifier)
{
    // Both rules get the same name, so the difference in identifier checked below can't come from
    // the name.
    const RulePtr rule = Rule::initWithName(QStringLiteral("Invoices"));
    const RulePtr other = Rule::initWithName(QStringLiteral("Invoices"));
    EXPECT_EQ(rule->name(), QStringLiteral("Invoices"));
    EXPECT_TRUE(rule->isActive());
    // Type 1 joins the conditions with And, type 2 with Or, and type 0 negates their Or. A new
    // rule therefore starts with "all must match", applied to target 0.
    EXPECT_EQ(rule->predicateType(), 1u);
    EXPECT_EQ(rule->predicateTarget(), 0u);
    EXPECT_TRUE(rule->criteria().isEmpty());
    EXPECT_TRUE(rule->actions().isEmpty());
    EXPECT_TRUE(rule->customAttributes().isEmpty());
    // A note that was never set is null, not just empty. The coding test below holds decoding to
    // the same distinction.
    EXPECT_TRUE(rule->note().isNull());
    EXPECT_FALSE(rule->dateLastModified().has_value());
    // Making an identifier for a new rule doesn't mark it dirty, whereas making one while decoding
    // does.
    EXPECT_FALSE(rule->isDirty());

    // These two must stop the test on failure, because the next lines dereference both
    // identifiers.
    ASSERT_TRUE(rule->identifier());
    ASSERT_TRUE(other->identifier());
    EXPECT_FALSE(rule->identifier()->isEqual(*other->identifier()));
    EXPECT_EQ(rule->identifierString(), rule->identifier()->uuidString());
    EXPECT_FALSE(rule->identifierString().isEmpty());
}

// ------------------------------------------------------------ keyed coding

TEST_F(RuleCoding, EveryFieldSurvivesAndTheActionsPointAtTheDecodedRule)
{
    // This rule moves the note, date, type and target away from what a new rule holds, so a field
    // lost on the way can't hide behind its default. The name adds a letter outside ASCII.
    const RulePtr full = ruletest::stampRule(QStringLiteral("Fotos älter"), QStringLiteral("IMG_1.jpg"));
    full->setNote(QStringLiteral("Urlaub"));
    // The half second shows that fractions are kept. It is exact in binary floating point, so the
    // plain equality check below is sound.
    full->setDateLastModified(platform::Date(700000000.5));
    full->setPredicateType(2);
    full->setPredicateTarget(4);
    // A group beside the plain condition makes the archive carry nested conditions as well as a
    // flat list.
    full->criteria().append(
        Value(anyOf({nameIs("a.jpg"), ruletest::leaf("sizeObject", greaterThan(), Value(1000))})));
    full->actions().append(Value(stamp("tag", Dictionary{{QStringLiteral("replaceExisting"), true}})));
    // The two appends changed the arrays in place instead of going through setCriteria or
    // setActions. What the rule has derived from them has to be dropped by hand before it is
    // compared.
    full->invalidate();
    // The counterpart to the full rule: this test gives it no note and no date, so their absence
    // has to survive too.
    const RulePtr bare = ruletest::stampRule(QStringLiteral("Bare"), QStringLiteral("a.txt"));
    // Zero differs from the 1 of a new rule. If a stored zero were taken for a missing value and
    // replaced by that default, the type comparison would fail.
    bare->setPredicateType(0);

    for (const RulePtr& rule : {full, bare}) {
        SCOPED_TRACE(rule->name().toStdString());
        const RulePtr read = roundTrip(Value(rule));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name(), rule->name());
        EXPECT_EQ(read->note(), rule->note());
        // QString's equality treats a null and an empty string as equal, so the comparison above
        // can't tell them apart and nullness is compared separately.
        EXPECT_EQ(read->note().isNull(), rule->note().isNull());
        EXPECT_EQ(read->dateLastModified(), rule->dateLastModified());
        EXPECT_EQ(read->predicateType(), rule->predicateType());
        EXPECT_EQ(read->predicateTarget(), rule->predicateTarget());
        EXPECT_TRUE(read->criteria().isEqual(rule->criteria()));
        EXPECT_TRUE(read->actions().isEqual(rule->actions()));
        EXPECT_EQ(read->identifierString(), rule->identifierString());
        // The identifier came from the archive, so decoding had nothing to make up that would need
        // saving.
        EXPECT_FALSE(read->isDirty());
        EXPECT_TRUE(read->isValid());
        EXPECT_EQ(read->ruleSignature(), rule->ruleSignature());
        ASSERT_EQ(read->actionList().size(), rule->actionList().size());
        // Pointers are compared here. An action still tied to the rule that was archived, or to
        // none, would fail even though its contents are equal.
        for (const auto& action : read->actionList())
            EXPECT_EQ(action->rule(), read);
    }
}

TEST_F(RuleCoding, KeysAreWrittenInTheirOrderAndNeverTheActiveFlag)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Invoices"), QStringLiteral("invoice.pdf"));
    rule->setNote(QStringLiteral("Bills"));
    rule->setDateLastModified(platform::Date(700000000.0));
    // The rule has to be active for the missing flag to mean something: the key list below has no
    // isActive although the rule is active at the time of writing.
    ASSERT_TRUE(rule->isActive());

    platform::Error error;
    // The archive is read as a bare property list because decoding it into a rule would hide both
    // the key names and their order.
    const Value list = platform::PropertyList::read(archived(Value(rule)), &error);
    ASSERT_TRUE(list.isDictionary()) << error.toString().toStdString();
    QStringList keys;
    // A keyed archive stores its objects side by side in the $objects table and links them by
    // reference, so the rule's dictionary has to be searched for. It is recognised by its
    // predicateType key.
    for (const Value& object : list.toDictionary().value(QStringLiteral("$objects")).toArray()) {
        if (!object.isDictionary() || !object.toDictionary().contains(QStringLiteral("predicateType")))
            continue;
        // The $class key is the archiver's own reference to the class description, not a field of
        // the rule.
        for (const QString& key : object.toDictionary().keys())
            if (key != QStringLiteral("$class"))
                keys << key;
    }
    // List equality takes order into account, so moving a key fails as surely as adding or
    // dropping one. The rule's name is stored under "description".
    EXPECT_EQ(keys, (QStringList{"description", "dateLastModified", "predicateType", "predicateTarget", "criteria",
                                 "actions", "note", "identifier", "customAttributes"}));
}

TEST_F(RuleCoding, TheActiveFlagIsReadWhenAnArchiveHoldsIt)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Invoices"), QStringLiteral("invoice.pdf"));
    struct Case {
        const char* what;
        // Three states are needed because a missing flag and a stored false are different
        // archives, even though both read as inactive.
        std::optional<bool> flag; // none: the archive holds no flag
        bool active;
    } cases[] = {
        {"absent (the flag of an active rule is not written)", std::nullopt, false},
        {"written true", true, true},
        {"written false", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a flag the rule is archived as it is. Otherwise EditedRule writes isActive on
        // top of the rule's own fields, since the rule itself doesn't write that key.
        const Value root = !c.flag ? Value(rule)
                                   : Value(std::make_shared<EditedRule>(rule, [flag = *c.flag](auto& coder) {
                                         coder.encodeBool(QStringLiteral("isActive"), flag);
                                     }));
        const RulePtr read = roundTrip(root);
        ASSERT_TRUE(read);
        // With no flag stored the result is false, although a rule made by initWithName is active.
        // Decoding doesn't fall back on the state of a new rule.
        EXPECT_EQ(read->isActive(), c.active);
    }
}

TEST_F(RuleCoding, AnArchiveWithoutIdentifierGetsANewOneAndIsDirtyUntilEncoded)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Invoices"), QStringLiteral("invoice.pdf"));
    // Clearing the identifier before archiving produces the archive of a rule that has none.
    rule->setIdentifier(nullptr);
    const QByteArray bytes = archived(Value(rule));

    // The same bytes are decoded twice, so a difference between the two identifiers can only arise
    // during decoding.
    const RulePtr first = decoded(bytes);
    const RulePtr second = decoded(bytes);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ASSERT_TRUE(first->identifier());
    EXPECT_FALSE(first->identifierString().isEmpty());
    EXPECT_NE(first->identifierString(), second->identifierString()) << "each decode makes a new identifier";
    // This has to be checked before the next archiving, which clears the mark on this same object.
    EXPECT_TRUE(first->isDirty()) << "the new identifier must be saved";

    // Encoding has a side effect on its source: the rule is no longer dirty afterwards, because
    // the made-up identifier is now in the saved bytes.
    const QByteArray saved = archived(Value(first));
    EXPECT_FALSE(first->isDirty());
    const RulePtr reread = decoded(saved);
    ASSERT_TRUE(reread);
    // Once saved, the identifier is stable. Reading it back yields the same one and leaves the
    // rule unmarked.
    EXPECT_EQ(reread->identifierString(), first->identifierString());
    EXPECT_FALSE(reread->isDirty());
}

// A stamp rule named `name`, changed by `edit` and archived with `overwrite`
// written over its own fields.
Value editedStampRule(const QString& name, const std::function<void(Rule&)>& edit, EditedRule::Overwrite overwrite)
{
    const RulePtr rule = ruletest::stampRule(name, QStringLiteral("a.txt"));
    // Callers pass {} when they only want to overwrite fields, and calling an empty std::function
    // would throw.
    if (edit)
        edit(*rule);
    // The edit has already changed the rule at this point, while the overwrite takes a coder and
    // so acts only during archiving.
    return Value(std::make_shared<EditedRule>(rule, std::move(overwrite)));
}

TEST_F(RuleCoding, DamageInsideARuleKeepsItAsStoredWithTheReason)
{
    // Damage comes in two ways. Arrays accept a value of the wrong kind, so an edit can put it
    // there; a field such as the name or the date needs the overwrite to store a wrong type.
    const auto damaged = [](const std::function<void(Rule&)>& edit, EditedRule::Overwrite overwrite = {}) {
        return editedStampRule(QStringLiteral("Damaged"), edit, std::move(overwrite));
    };
    // Writes `value` under `key` over what the rule wrote.
    const auto writing = [](const char* key, const Value& value) {
        // Key and value are captured as copies because the returned function runs during
        // archiving, after the parameters of this call are gone.
        return [key = QString::fromLatin1(key), value](platform::KeyedArchiver& coder) {
            coder.encodeObject(key, value);
        };
    };
    // Each case spoils a single field and leaves the others as the stamp rule wrote them, so one
    // bad field must be enough to keep the whole rule as stored.
    struct Case {
        const char* what;
        Value root;
    } cases[] = {
        {"conditions holding a text", damaged([](Rule& r) { r.criteria().append(Value("displayName == x")); })},
        {"conditions that are a text", damaged({}, writing("criteria", Value("x")))},
        {"conditions holding an action", damaged([](Rule& r) { r.criteria().append(Value(stamp("x"))); })},
        {"actions holding a text", damaged([](Rule& r) { r.actions().append(Value("move")); })},
        {"actions holding a condition", damaged([](Rule& r) { r.actions().append(Value(nameIs("a"))); })},
        {"a name that is a number", damaged({}, writing("description", Value(42)))},
        {"a date that is a text", damaged({}, writing("dateLastModified", Value("today")))},
        {"a note that is a number", damaged({}, writing("note", Value(1)))},
        {"custom tokens holding a text", damaged({}, writing("customAttributes", Value(Array{Value("Year")})))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Error error;
        const RulePtr rule = decoded(archived(c.root), &error);
        // Decoding must still deliver a rule. The damage is reported through the rule's own state,
        // not through a null result.
        ASSERT_TRUE(rule) << error.toString().toStdString();
        EXPECT_TRUE(rule->isKeptAsStored());
        EXPECT_FALSE(rule->isValid());
        // This holds even where only an action, the note or the date is damaged: a rule kept as
        // stored offers none of its conditions.
        EXPECT_TRUE(rule->criteriaList().empty());
        EXPECT_TRUE(rule->invalidReason().contains(QLatin1String("could not be read"))) << rule->invalidReason().toStdString();
        // Written again and read again, it is the same kept rule.
        const RulePtr again = decoded(archived(Value(rule)), &error);
        ASSERT_TRUE(again) << error.toString().toStdString();
        EXPECT_TRUE(again->isKeptAsStored());
        // The two readings are compared with each other, not with "Damaged", because in one case
        // the stored name is itself a number.
        EXPECT_EQ(again->name(), rule->name());
        EXPECT_EQ(again->identifierString(), rule->identifierString());
    }
}

TEST_F(RuleCoding, AnUnknownTypeOrTargetKeepsTheRuleAsStored)
{
    // An unknown type or target can be set on the rule directly, as the setters take such numbers.
    // The negative type is written through the coder instead.
    const auto stored = [](const std::function<void(Rule&)>& edit, EditedRule::Overwrite overwrite = {}) {
        return editedStampRule(QStringLiteral("Later"), edit, std::move(overwrite));
    };
    struct Case {
        const char* what;
        Value root;
    } cases[] = {
        {"condition type 9", stored([](Rule& r) { r.setPredicateType(9); })},
        {"a negative condition type",
         stored({}, [](platform::KeyedArchiver& coder) { coder.encodeInteger(QStringLiteral("predicateType"), -1); })},
        {"target 6", stored([](Rule& r) { r.setPredicateTarget(6); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Error error;
        const RulePtr rule = decoded(archived(c.root), &error);
        ASSERT_TRUE(rule) << error.toString().toStdString();
        // The name is still readable, so the rule can be told apart in spite of its unknown type
        // or target.
        EXPECT_EQ(rule->name(), QStringLiteral("Later"));
        EXPECT_TRUE(rule->isKeptAsStored());
        EXPECT_FALSE(rule->isValid());
        EXPECT_TRUE(rule->criteriaList().empty());
        // Replacing what it holds makes it an ordinary rule again.
        rule->setCriteria(platform::Array{Value(nameIs("a.txt"))});
        // Setting the conditions alone is enough: the kept state ends and the reason is cleared
        // without a call to set the type or target.
        EXPECT_FALSE(rule->isKeptAsStored());
        EXPECT_TRUE(rule->invalidReason().isEmpty());
    }
}

TEST_F(RuleCoding, ArchivesNamingTheCompoundWithoutThePrefixDecode)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Older"), QStringLiteral("a.txt"));
    // The group brings the compound class into the archive, so there is a class description to
    // rename.
    rule->criteria().append(Value(anyOf({nameIs("b.txt"), nameIs("c.txt")})));

    // The archive as an older writer made it: the group's class renamed.
    platform::Error error;
    const Value list = platform::PropertyList::read(archived(Value(rule)), &error);
    ASSERT_TRUE(list.isDictionary()) << error.toString().toStdString();
    // The archive describes a class once however many objects use it, so exactly one entry is
    // expected. Zero would mean that the test below ran on an unchanged archive.
    int renamed = 0;
    for (const Value& object : list.toDictionary().value(QStringLiteral("$objects")).toArray()) {
        // The entry is changed here and never put back into the list, yet the list is what gets
        // written later. The test relies on the dictionary and the class array sharing their
        // contents with it.
        Dictionary entry = object.toDictionary();
        if (entry.value(QStringLiteral("$classname")).toString() != Compound::archivedClassName())
            continue;
        entry.setValue(QStringLiteral("$classname"), Value("FerloCompoundPredicate"));
        Array chain = entry.value(QStringLiteral("$classes")).toArray();
        // The $classes array starts with the class itself and continues with its ancestors, so
        // only position 0 is replaced.
        chain.replace(0, Value("FerloCompoundPredicate"));
        ++renamed;
    }
    ASSERT_EQ(renamed, 1);
    const QByteArray older = platform::PropertyList::write(list, platform::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(older.isEmpty()) << error.toString().toStdString();
    // Searching the raw bytes works because a binary property list stores ASCII text one byte per
    // character.
    ASSERT_FALSE(older.contains(Compound::archivedClassName().toLatin1())) << "the renaming took";

    const RulePtr read = decoded(older, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    // The conditions are compared as a whole, so the group read under the old name must equal the
    // one that was archived under the current name.
    EXPECT_TRUE(read->criteria().isEqual(rule->criteria()));
    EXPECT_TRUE(read->isValid());
}

// ------------------------------------------------------------ the combined condition

TEST_F(RuleEvaluation, ConditionsCombineAsNoneAllOrAnyOverRealFiles)
{
    // The two predicates are kept in variables because the end of the test checks that the
    // combined condition holds these very objects.
    const auto hasA = std::make_shared<RecordingPredicate>(
        QStringLiteral("HAS A"), [](const QString& name) { return name.contains(QLatin1Char('A')); });
    const auto hasB = std::make_shared<RecordingPredicate>(
        QStringLiteral("HAS B"), [](const QString& name) { return name.contains(QLatin1Char('B')); });
    const RulePtr rule = Rule::initWithName(QStringLiteral("Letters"));
    rule->setCriteria(Array{Value(hasA), Value(hasB)});
    // The four names cover all combinations: only A, only B, both, and neither.
    const QStringList names = {"A.txt", "B.txt", "AB.txt", "none.txt"};

    struct Case {
        quint64 type;
        QStringList matching;
    } cases[] = {
        // NOT (A OR B): a file with one of the two is out, unlike NOT A OR NOT B.
        {0, {"none.txt"}},
        {1, {"AB.txt"}},
        {2, {"A.txt", "B.txt", "AB.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The same rule is switched from type to type after it has been evaluated, so a combined
        // condition left over from the previous case would give the wrong files.
        rule->setPredicateType(c.type);
        QStringList matching;
        for (const QString& name : names)
            if (rule->matchesObject(file(name)))
                matching << name;
        // For AB.txt both conditions hold: type 0 turns the true Or into false, while types 1 and
        // 2 accept it. For A.txt only one holds, so type 2 alone accepts it.
        EXPECT_EQ(matching, c.matching);
    }

    // The target belongs to the group as a whole: one NOT over one OR.
    rule->setPredicateType(0);
    rule->setPredicateTarget(Compound::allSiblings);
    const auto combined = rule->cachedPredicate();
    EXPECT_EQ(combined->compoundPredicateType(), CompoundPredicate::Not);
    EXPECT_EQ(combined->predicateTarget(), quint64(Compound::allSiblings));
    // The negation wraps a single Or group instead of taking the two conditions directly, and the
    // target sits on this outer level.
    ASSERT_EQ(combined->subpredicates().size(), 1u);
    const auto any = std::dynamic_pointer_cast<CompoundPredicate>(combined->subpredicates().front());
    ASSERT_TRUE(any);
    EXPECT_EQ(any->compoundPredicateType(), CompoundPredicate::Or);
    // The vectors compare pointers, so the rule's conditions must have been taken into the group
    // themselves, not as copies.
    EXPECT_EQ(any->subpredicates(), (std::vector<PredicatePtr>{hasA, hasB}));
}

TEST_F(RuleEvaluation, TheCombinedConditionIsRebuiltAfterEveryReplacement)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Rebuilt"), QStringLiteral("a.txt"));
    const PredicatePtr extra = nameIs("b.txt");
    // The cases build on one another, all editing the same rule, so their order matters. The last
    // one expects Or and the parent only because the second and third cases set them.
    struct Case {
        const char* what;
        std::function<void()> edit;
        CompoundPredicate::Type type;
        quint64 target;
        std::size_t parts;
    } cases[] = {
        {"new conditions", [&] { rule->setCriteria(Array{Value(nameIs("a.txt")), Value(extra)}); },
         CompoundPredicate::And, 0, 2},
        {"any", [&] { rule->setPredicateType(2); }, CompoundPredicate::Or, 0, 2},
        {"the parent", [&] { rule->setPredicateTarget(Compound::parent); }, CompoundPredicate::Or, Compound::parent,
         2},
        {"a condition added in place, then invalidate",
         [&] {
             // An append in place doesn't pass through a setter, so invalidate() is called to have
             // the third condition show up in the combined one.
             rule->criteria().append(Value(nameIs("c.txt")));
             rule->invalidate();
         },
         CompoundPredicate::Or, Compound::parent, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeping the old condition alive matters for the comparison after the edit: if it were
        // freed, the new one could be placed at the same address and look unchanged.
        const auto before = rule->cachedPredicate();
        EXPECT_EQ(rule->cachedPredicate(), before) << "kept while nothing changes";
        c.edit();
        const auto after = rule->cachedPredicate();
        EXPECT_NE(after, before);
        EXPECT_EQ(after->compoundPredicateType(), c.type);
        EXPECT_EQ(after->predicateTarget(), c.target);
        EXPECT_EQ(after->subpredicates().size(), c.parts);
    }
}

TEST_F(RuleEvaluation, AMatchRecordTellsItWasEvaluatedAndWhatMatched)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Record"), QStringLiteral("a.txt"));
    for (const bool matching : {true, false}) {
        SCOPED_TRACE(matching);
        const auto item = file(matching ? QStringLiteral("a.txt") : QStringLiteral("b.txt"));
        // The record is an optional second argument. It is made for one rule and one file and is
        // filled in during the evaluation.
        const auto record = std::make_shared<Record>(rule, item);
        EXPECT_EQ(rule->matchesObject(item, record), matching);
        EXPECT_TRUE(record->wasEvaluated());
        EXPECT_EQ(record->doesMatch(), matching);
        // The tested field is listed on the side of the outcome: among the matched fields for
        // a.txt, among the failed ones for b.txt.
        const QList<Value>& fields = matching ? record->matchedFields() : record->failedFields();
        EXPECT_TRUE(fields.contains(Value("displayName")));
        EXPECT_EQ(record->rule(), rule);
    }
}

// ------------------------------------------------------------ actions

TEST_F(RuleActions, ActionsRunInOrderUntilOneFailsOrStops)
{
    // These options steer a stamp action. A false "answer" makes it fail, while "stop" ends the
    // run without turning it into a failure.
    const Dictionary fails{{QStringLiteral("answer"), false}};
    const Dictionary stops{{QStringLiteral("stop"), true}};
    struct Case {
        const char* what;
        Array actions;
        bool answer;
        // The expected stamps include the action that failed or stopped, since it leaves its stamp
        // before the run ends. With "two" failing, the list is one, two, and "three" never runs.
        QStringList ran;
    } cases[] = {
        {"all succeed", Array{Value(stamp("one")), Value(stamp("two"))}, true, {"one", "two"}},
        {"the second fails", Array{Value(stamp("one")), Value(stamp("two", fails)), Value(stamp("three"))}, false,
         {"one", "two"}},
        {"the first fails", Array{Value(stamp("one", fails)), Value(stamp("two"))}, false, {"one"}},
        {"the second stops", Array{Value(stamp("one")), Value(stamp("two", stops)), Value(stamp("three"))}, true,
         {"one", "two"}},
        {"no actions", Array{}, true, {}},
    };
    const auto item = file(QStringLiteral("a.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulePtr rule = Rule::initWithName(QStringLiteral("Run"));
        rule->setActions(c.actions);
        // The dictionary is passed along the whole run, and the actions collect their stamps in it
        // under "Ran". A fresh one per case keeps earlier stamps out.
        Dictionary run;
        EXPECT_EQ(rule->performActionsOnObject(item, &run), c.answer);
        QStringList ran;
        // With no actions nothing writes "Ran", and the missing value reads as an empty array,
        // which matches the empty expectation.
        for (const Value& stamped : run.value(QStringLiteral("Ran")).toArray())
            ran << stamped.toString();
        EXPECT_EQ(ran, c.ran);
    }
}

TEST_F(RuleActions, AlwaysRunActionsRunAloneUnderTheSameProtocol)
{
    const Value always(true);
    const RulePtr rule = Rule::initWithName(QStringLiteral("Always"));
    rule->setActions(Array{
        Value(stamp("plain")),
        Value(stamp("first", Dictionary{{QStringLiteral("always"), always}})),
        Value(stamp("plain too")),
        Value(stamp("failing", Dictionary{{QStringLiteral("always"), always}, {QStringLiteral("answer"), false}})),
        Value(stamp("after", Dictionary{{QStringLiteral("always"), always}})),
    });
    EXPECT_TRUE(rule->alwaysRun());
    // The count is of marked actions, not of those that will run: "after" belongs to the three
    // although the failure before it keeps it from running.
    EXPECT_EQ(rule->alwaysRunActions().size(), 3u);

    Dictionary run;
    EXPECT_FALSE(rule->performAlwaysRunActionsOnObject(file(QStringLiteral("a.txt")), &run));
    // Both plain actions are passed over, "first" succeeds, "failing" stamps and then ends the run
    // with false, so "after" leaves nothing.
    EXPECT_TRUE(run.value(QStringLiteral("Ran")).toArray().isEqual(Array{Value("first"), Value("failing")}));

    // Replacing the actions must also renew what the rule knows about its marked ones, or the
    // earlier three would still be reported.
    rule->setActions(Array{Value(stamp("plain"))});
    EXPECT_FALSE(rule->alwaysRun());
    Dictionary none;
    // Having nothing to run counts as success, just as an empty action list does in an ordinary
    // run.
    EXPECT_TRUE(rule->performAlwaysRunActionsOnObject(file(QStringLiteral("a.txt")), &none));
    EXPECT_FALSE(none.contains(QStringLiteral("Ran")));
}

TEST_F(RuleActions, ProcessingRunsTheActionsOnlyOnAMatch)
{
    const RulePtr rule = ruletest::stampRule(QStringLiteral("Process"), QStringLiteral("a.txt"));
    const auto probe = std::make_shared<ProbeAction>();
    // The probe takes the place of the stamp rule's own actions, so its counter alone tells
    // whether the actions were run.
    rule->setActions(Array{Value(probe)});

    // The file that doesn't match goes first, while the counter must still be 0. The result is
    // false although no action has failed.
    EXPECT_FALSE(rule->processObject(file(QStringLiteral("b.txt"))));
    EXPECT_EQ(probe->runs, 0);
    EXPECT_TRUE(rule->processObject(file(QStringLiteral("a.txt"))));
    EXPECT_EQ(probe->runs, 1);
}


} // namespace
