/*
 * Exercises the base action through small kinds defined for the tests: finding and replacing kinds
 * in the registry, reporting through the run dictionary, the texts derived from parameter and
 * options, equality, copying, and the token lists. Most tests build an action from a parameter and
 * options, then compare one derived text or list with a fixed expectation. Values such as
 * dictionaries and arrays are handles on shared contents, which several tests use on purpose to
 * see whether two owners are really separate. Kinds registered here stay registered for the tests
 * that follow.
 */
#include "ActionTestSupport.h"

#include "tests/model/rules/ConditionTestSupport.h"

#include "model/tokens/FormatToken.h"

#include "platform/core/FerloException.h"

#include <gtest/gtest.h>

using actiontest::Action;
using actiontest::makeAction;
using actiontest::TestStampAction;
using platform::Array;
using platform::Dictionary;
using platform::ObjectPtr;
using platform::Value;
using TokenList = QList<ObjectPtr>;

namespace {

class ActionTest : public ::testing::Test {
protected:
    // Runs before each test, but a once flag lets only the first call register anything, so the
    // order of the tests does not matter.
    void SetUp() override { actiontest::registerTestActions(); }
};

// A kind whose token questions each test sets.
class TokenAction final : public Action {
public:
    QString className() const override { return QStringLiteral("FerloTestTokenAction"); }
    QString actionName() const override { return QStringLiteral("testtokens"); }
    bool usesPatterns() const override { return patterns; }
    bool usesTags() const override { return tags; }
    TokenList definedCustomTokens() const override { return defined; }

    // The answers of the overrides above. Both questions start as no, so a test turns on just what
    // it asks about.
    bool patterns = false;
    bool tags = false;
    TokenList defined;
};

// A tag token as the actions see it: only its sub-tokens matter here.
std::shared_ptr<ComVantorel_FerloFormatToken> tagToken(const Array& subTokens)
{
    auto token = ComVantorel_FerloFormatToken::initWithName(QStringLiteral("Tag"));
    token->setSubTokens(subTokens);
    return token;
}

// A kind nobody registered with the class registry.
class UnregisteredAction final : public Action {
public:
    // Copying an action of this class must fail, and it also serves as a second class with the
    // same fields in the comparisons.
    QString className() const override { return QStringLiteral("FerloTestUnregisteredAction"); }
    QString actionName() const override { return QStringLiteral("unregistered"); }
};

// The rule class is not known to this module; an owner of another type is
// enough to tell a set back reference from none.
std::shared_ptr<ComVantorel_FerloRule> standInRule(const std::shared_ptr<int>& owner)
{
    // The result shares the owner's reference count but points at the integer under another type.
    // It may be compared with other pointers, never dereferenced, and it keeps the integer alive
    // as long as it exists.
    return {owner, reinterpret_cast<ComVantorel_FerloRule*>(owner.get())};
}

} // namespace

// ---- The registry of kinds ----------------------------------------------------------

TEST_F(ActionTest, KindsAreFoundByNameKeptInOrderAndReplacedInPlace)
{
    EXPECT_FALSE(Action::actionClassWithName(QStringLiteral("no such kind")).has_value());

    const auto teststamp = Action::actionClassWithName(QStringLiteral("teststamp"));
    ASSERT_TRUE(teststamp.has_value());
    EXPECT_EQ(teststamp->className, TestStampAction::archivedClassName());
    // The maker has to give an object of the registered class, which the stored class name alone
    // would not prove.
    EXPECT_TRUE(std::dynamic_pointer_cast<TestStampAction>(teststamp->make()));

    const QStringList names{"registry one", "registry two", "registry three"};
    for (const QString& name : names)
        Action::registerActionClass(name, QStringLiteral("FerloTestRegistryAction"),
                                    [] { return std::make_shared<TestStampAction>(); });
    // The middle name is registered again with another class and maker. It has to keep its second
    // place: removing and appending it would list one, three, two.
    Action::registerActionClass(QStringLiteral("registry two"), QStringLiteral("FerloTestReplacedAction"),
                                [] { return std::make_shared<UnregisteredAction>(); });
    // Refused: they could never be made.
    Action::registerActionClass(QString(), QStringLiteral("FerloTestNamelessAction"),
                                [] { return std::make_shared<TestStampAction>(); });
    // An empty function stands where the maker belongs, so a lookup could find the kind but never
    // create an action.
    Action::registerActionClass(QStringLiteral("registry four"), QStringLiteral("FerloTestMakerlessAction"), {});

    QStringList listed;
    // Empty names pass this filter on purpose, so a nameless kind that was accepted would make the
    // list differ.
    for (const Action::Kind& kind : Action::actionClasses())
        if (kind.name.startsWith(QStringLiteral("registry")) || kind.name.isEmpty())
            listed << kind.name;
    EXPECT_EQ(listed, names);

    // Both the class name and the maker must be the new ones; a half-done replacement would pass
    // only one of the two checks.
    const auto replaced = Action::actionClassWithName(QStringLiteral("registry two"));
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->className, QStringLiteral("FerloTestReplacedAction"));
    EXPECT_TRUE(std::dynamic_pointer_cast<UnregisteredAction>(replaced->make()));
}

// ---- The base action ------------------------------------------------------------------

TEST_F(ActionTest, TheBaseActionHasNoNameAndSucceedsDoingNothing)
{
    Action action;
    EXPECT_TRUE(action.parameter().isNull());
    EXPECT_FALSE(action.option());
    EXPECT_TRUE(action.options().isEmpty());
    // The options are the action's own: a change through options() stays.
    action.options().setValue(QStringLiteral("key"), true);
    EXPECT_TRUE(action.options().value(QStringLiteral("key")).toBool());

    // The signature begins with the action's name, so asking for either must raise the same
    // exception on a class that has no name.
    for (const auto& call : {std::function<QString()>([&] { return action.actionName(); }),
                             std::function<QString()>([&] { return action.actionSignature(); })}) {
        try {
            call();
            // Reached only when the call returned normally. An exception of another type is not
            // caught below and fails the test by itself.
            ADD_FAILURE() << "no exception";
        } catch (const platform::FerloException& e) {
            EXPECT_EQ(e.name(), QStringLiteral("NSInternalInconsistencyException"));
            EXPECT_EQ(e.reason(), QStringLiteral("+actionName must be overridden for ComVantorel_FerloAction."));
        }
    }
    // Logs still get a text.
    EXPECT_EQ(action.description(), QStringLiteral("<ComVantorel_FerloAction>"));

    // The entry present beforehand shows that the base action neither adds to the dictionary nor
    // clears it. A missing file and a missing dictionary are accepted as well.
    Dictionary run{{"Dirty", true}};
    EXPECT_TRUE(action.executeWithObject(nullptr, &run));
    EXPECT_TRUE(action.executeWithObject(nullptr, nullptr));
    EXPECT_TRUE(run.isEqual(Dictionary{{"Dirty", true}}));
}

TEST_F(ActionTest, KindsReportWhatHappenedThroughTheSharedRunDictionary)
{
    // The four actions run one after another on the same dictionary: the first two name the same
    // path, the third adds another path and the stop flag, and the last one fails.
    const auto changes = makeAction(Value(), {{"changed", true}, {"unavailable", "/mnt/usb/Invoices"}});
    const auto again = makeAction(Value(), {{"unavailable", "/mnt/usb/Invoices"}});
    const auto other = makeAction(Value(), {{"unavailable", "/mnt/nas"}, {"stop", true}});
    const auto failing = makeAction(Value(), {{"fail", true}, {"changed", true}});

    Dictionary run;
    EXPECT_TRUE(changes->executeWithObject(nullptr, &run));
    EXPECT_TRUE(again->executeWithObject(nullptr, &run));
    EXPECT_TRUE(other->executeWithObject(nullptr, &run));
    // The failing kind returns before it looks at its other options, so its "changed" has no
    // effect and the entries of the earlier actions stay.
    EXPECT_FALSE(failing->executeWithObject(nullptr, &run));
    // The description lists keys in sorted order, not as they were set: Stop comes before the
    // paths although it was added after the first of them. Texts with a space are quoted, and true
    // is written as 1.
    EXPECT_EQ(Value(run).description(), QStringLiteral("{\"File Changed\" = 1; Stop = 1; "
                                                       "\"Unavailable Paths\" = (/mnt/usb/Invoices, /mnt/nas);}"));

    // A run nobody reads back.
    EXPECT_TRUE(changes->executeWithObject(nullptr, nullptr));
}

TEST_F(ActionTest, UnavailablePathsAreListedOnceEach)
{
    // Without a dictionary there is nowhere to note the path, and the call must simply return.
    Action::_addPathToUnavailablePaths(QStringLiteral("/mnt/usb"), nullptr);

    Dictionary run;
    Action::_addPathToUnavailablePaths(QStringLiteral("/mnt/usb"), &run);
    // This handle is taken before the next two calls, so it shows whether they extend the existing
    // list or put a new one in its place.
    const Array paths = run.value(Action::unavailablePathsKey).toArray();
    Action::_addPathToUnavailablePaths(QStringLiteral("/mnt/usb"), &run);
    Action::_addPathToUnavailablePaths(QStringLiteral("/mnt/nas"), &run);
    // Identity is compared here, not contents: an equal list in a new object would fail.
    EXPECT_TRUE(run.value(Action::unavailablePathsKey).toArray().isSameObject(paths));
    EXPECT_EQ(Value(paths).description(), QStringLiteral("(/mnt/usb, /mnt/nas)"));

    // Something else under the key is no list to add to.
    Dictionary damaged{{"Unavailable Paths", "/mnt/usb"}};
    // The text under the key is dropped and a new list is started, so only the newly added path
    // remains.
    Action::_addPathToUnavailablePaths(QStringLiteral("/mnt/nas"), &damaged);
    EXPECT_EQ(damaged.value(Action::unavailablePathsKey).description(), QStringLiteral("(/mnt/nas)"));
}

// ---- Texts ------------------------------------------------------------------------------

// The worker stores these per file: a change re-runs every action.
TEST_F(ActionTest, SignaturesAreFrozen)
{
    // A signature is the name, a colon, the parameter, a comma and the options with sorted keys.
    // Options set as suffix, overwrite come out as overwrite, suffix. A missing parameter leaves
    // nothing between colon and comma, and no options give an empty pair of braces. If an expected
    // text here has to be edited, stored signatures no longer match.
    const struct {
        Value parameter;
        Dictionary options;
        const char* signature;
    } cases[] = {
        {"Invoices 2024", Dictionary{{"suffix", "old copy"}, {"overwrite", true}},
         R"(teststamp:Invoices 2024,{overwrite = 1; suffix = "old copy";})"},
        {Value(), Dictionary(), "teststamp:,{}"},
        {Array{"a", "b c", 3}, Dictionary{{"count", 2.5}, {"folder", "/home/ana/Bills"}},
         R"(teststamp:(a, "b c", 3),{count = 2.5; folder = /home/ana/Bills;})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeAction(c.parameter, c.options)->actionSignature(), QString::fromUtf8(c.signature));
}

TEST_F(ActionTest, ASignatureChangesWithEveryOptionValue)
{
    const Dictionary base{{"overwrite", true}, {"suffix", "old copy"}};
    const QString signature = makeAction("Invoices", base)->actionSignature();
    // One row changes a flag, one shortens a text and one adds an option. The added value is 0,
    // because an option that is zero must still differ from one that is absent.
    const struct {
        const char* key;
        Value value;
    } changes[] = {{"overwrite", false}, {"suffix", "old"}, {"extra", 0}};
    for (const auto& change : changes) {
        // Each change starts from its own deep copy; with a shared dictionary the second row would
        // still carry the change of the first and prove less.
        Dictionary changed = base.deepCopy();
        changed.setValue(QString::fromUtf8(change.key), change.value);
        EXPECT_NE(makeAction("Invoices", changed)->actionSignature(), signature) << change.key;
    }
}

TEST_F(ActionTest, SearchTextAndCompletionsComeFromTheParameter)
{
    // A text parameter is searched as it stands, while its completions are split into words: the
    // quoted "new york" stays together and the short "ab" is left out. A list is joined with a
    // comma and a space, and its elements become the completions. A number counts as its text, and
    // no parameter gives nothing.
    const struct {
        Value parameter;
        const char* searchText;
        QStringList completions;
    } cases[] = {
        {R"(ab "new york" boston)", R"(ab "new york" boston)", {"new york", "boston"}},
        {Array{"Invoices", "2024"}, "Invoices, 2024", {"Invoices", "2024"}},
        {12345, "12345", {"12345"}},
        {Value(), "", {}},
    };
    for (const auto& c : cases) {
        const auto action = makeAction(c.parameter);
        EXPECT_EQ(action->searchText(), QString::fromUtf8(c.searchText));
        EXPECT_EQ(action->completionStrings(), c.completions) << c.searchText;
    }
}

// ---- Identity and copies ---------------------------------------------------------------

TEST_F(ActionTest, EqualityAndHashFollowClassParameterFlagAndOptions)
{
    using Make = std::function<std::shared_ptr<Action>()>;
    const Dictionary options{{"overwrite", true}, {"suffix", "old"}};
    // Every call builds a new action, so equality cannot come from comparing an object with
    // itself.
    const Make stamp = [&] { return makeAction("Invoices", options.deepCopy()); };
    // Each unequal row differs from the first action in one respect only, so a failure names the
    // field that the comparison ignores.
    const struct {
        const char* name;
        Make other;
        bool equal;
    } cases[] = {
        {"same fields", stamp, true},
        {"options set in another order",
         [] { return makeAction("Invoices", Dictionary{{"suffix", "old"}, {"overwrite", true}}); }, true},
        {"other parameter", [&] { return makeAction("Receipts", options.deepCopy()); }, false},
        {"no parameter", [&] { return makeAction(Value(), options.deepCopy()); }, false},
        {"other option value", [] { return makeAction("Invoices", {{"overwrite", false}, {"suffix", "old"}}); },
         false},
        {"one option more",
         [] { return makeAction("Invoices", {{"overwrite", true}, {"suffix", "old"}, {"stop", true}}); }, false},
        {"legacy flag set", [&] { return makeAction("Invoices", options.deepCopy(), true); }, false},
        {"other class", [&] { return makeAction<UnregisteredAction>("Invoices", options.deepCopy()); }, false},
        {"base class", [&] { return makeAction<Action>("Invoices", options.deepCopy()); }, false},
    };
    for (const auto& c : cases) {
        const auto a = stamp();
        const auto b = c.other();
        EXPECT_EQ(a->isEqual(*b), c.equal) << c.name;
        // Asked the other way round too: a check that merely accepts subclasses would call the
        // base class and the test kind equal in one direction.
        EXPECT_EQ(b->isEqual(*a), c.equal) << c.name;
        // Equal actions must hash alike, but different ones may collide, so nothing is asked of
        // their hashes.
        if (c.equal) {
            EXPECT_EQ(a->hash(), b->hash()) << c.name;
        }
    }

    // Numbers compare across kinds, so equal parameters of two kinds hash alike.
    const auto integral = makeAction(Value(3));
    const auto real = makeAction(Value(3.0));
    EXPECT_TRUE(integral->isEqual(*real));
    EXPECT_EQ(integral->hash(), real->hash());
}

TEST_F(ActionTest, ACopyIsEqualButSharesNothingAndHasNoRule)
{
    auto owner = std::make_shared<int>(0);
    auto rule = standInRule(owner);
    // Both the parameter and the options hold a nested dictionary, because a shallow copy would
    // separate the outer containers and still share the inner ones.
    const auto original = makeAction(Array{"Invoices", Dictionary{{"year", 2024}}},
                                     {{"nested", Dictionary{{"folder", "/home/ana"}}}, {"overwrite", true}}, true);
    original->setRule(rule);
    EXPECT_EQ(original->rule(), rule);

    const auto copy = std::dynamic_pointer_cast<TestStampAction>(original->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*original));
    EXPECT_TRUE(copy->option());
    // A copy belongs to no rule until one is set on it.
    EXPECT_EQ(copy->rule(), nullptr);

    // These writes go through handles into the copy's own contents, two of them one level down.
    // Any container shared with the original would change there as well.
    copy->options().value(QStringLiteral("nested")).toDictionary().setValue(QStringLiteral("folder"), "/tmp");
    copy->options().setValue(QStringLiteral("overwrite"), false);
    copy->parameter().toArray().at(1).toDictionary().setValue(QStringLiteral("year"), 1999);
    // The signature spells out parameter and options, so this one comparison covers all three
    // writes: 2024, /home/ana and 1 must still be there.
    EXPECT_EQ(original->actionSignature(),
              QStringLiteral("teststamp:(Invoices, {year = 2024;}),{nested = {folder = /home/ana;}; overwrite = 1;}"));

    // The back reference does not keep the rule.
    rule.reset();
    // Both pointers hold the same reference count, so the integer is gone only after this second
    // reset. The action's weak reference then answers null.
    owner.reset();
    EXPECT_EQ(original->rule(), nullptr);
}

TEST_F(ActionTest, CopyingAKindNobodyRegisteredFailsLoudly)
{
    const auto action = makeAction<UnregisteredAction>("Invoices");
    // The failure has to be an exception that names the class; a null or a plain base action would
    // let the loss of a kind go unnoticed.
    try {
        (void)action->copy();
        ADD_FAILURE() << "no exception";
    } catch (const platform::FerloException& e) {
        EXPECT_EQ(e.name(), Action::internalInconsistencyException);
        EXPECT_TRUE(e.reason().contains(QStringLiteral("FerloTestUnregisteredAction")));
    }
}

// ---- Tokens ------------------------------------------------------------------------------

TEST_F(ActionTest, TokenListsComeFromPatternsOrFromTagSubTokens)
{
    const auto invoice = std::make_shared<FakeToken>(QStringLiteral("Invoice"));
    const auto year = std::make_shared<FakeToken>(QStringLiteral("Year"));
    // Builds a token that refers to another one: it has the name of its root and points back to
    // it.
    const auto refer = [](const std::shared_ptr<FakeToken>& root) {
        auto token = std::make_shared<FakeToken>(root->name(), 0);
        token->referencing = true;
        token->root = root;
        return token;
    };
    const ObjectPtr invoiceRef1 = refer(invoice);
    // A second reference to the same root tells the two lists apart: roots are listed once,
    // references one by one.
    const ObjectPtr invoiceRef2 = refer(invoice);
    const ObjectPtr yearRef = refer(year);
    // Contains the invoice token itself between its two references. It refers to nothing, so it is
    // missing from the referencing list, while invoice and year are listed as roots in the order
    // they are first met.
    const Array pattern{"Scan ", invoiceRef1, invoice, invoiceRef2, yearRef, " done"};
    // Here the references lie inside the tags. They are gathered tag by tag, giving invoice, year,
    // invoice; the plain text between the tags is passed over.
    const Array tags{tagToken(Array{invoiceRef1, "x"}), "plain",
                     tagToken(Array{yearRef, invoiceRef2})};

    // With both questions answered yes, the parameter is read as a pattern, and tags at its top
    // level are no references, so the lists are empty. A single token that is not in a list gives
    // nothing either, even though it refers to another.
    const struct {
        const char* name;
        bool patterns;
        bool tags;
        Value parameter;
        TokenList referenced;
        TokenList referencing;
    } cases[] = {
        {"pattern", true, false, pattern, {invoice, year}, {invoiceRef1, invoiceRef2, yearRef}},
        {"tags", false, true, tags, {invoice, year}, {invoiceRef1, yearRef, invoiceRef2}},
        {"patterns before tags", true, true, tags, {}, {}},
        {"neither", false, false, pattern, {}, {}},
        {"not a list", true, true, invoiceRef1, {}, {}},
    };
    for (const auto& c : cases) {
        TokenAction action;
        action.patterns = c.patterns;
        action.tags = c.tags;
        // Only year is defined by the action, yet invoice is expected among the used tokens too:
        // use depends on the parameter, not on the definitions.
        action.defined = {year};
        action.setParameter(c.parameter);
        EXPECT_EQ(action.referencedTokens(), c.referenced) << c.name;
        EXPECT_EQ(action.usedCustomTokens(), c.referenced) << c.name;
        EXPECT_EQ(action.referencingTokens(), c.referencing) << c.name;
        // The defined tokens come first, followed by the references. Where nothing refers to a
        // token, the defined one is still listed.
        EXPECT_EQ(action.allTokens(), TokenList{year} + c.referencing) << c.name;
    }
}
