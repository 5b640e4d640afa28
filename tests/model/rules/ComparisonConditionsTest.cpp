// Comparison conditions evaluated against the real files of the shared
// tree: a table of cases per operator family, the records they fill for the
// preview (fields, pattern ranges, token values, errors), and the mended
// behaviours (a number attribute without a number, letter case of domains).

#include "model/files/FileData.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/RuleMatchRecord.h"
#include "pemmet/Measurement.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/Expression.h"
#include "tests/model/files/FileTreeFixture.h"
#include "tests/model/rules/ConditionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using platform::Array;
using platform::Expression;
using platform::PredicatePtr;
using platform::Value;
using Op = ComVantorel_FerloOperator;

namespace {

// The key path goes in as an expression, not as text: the condition compares the attribute with
// what that path yields at evaluation, so "today" here differs from the plain string "today".
Value keyPath(const char* path) { return Value(Expression::expressionForKeyPath(QString::fromLatin1(path))); }
// The modifier defaults to comparing the attribute itself; passing Op::any, as the tag cases do,
// compares the elements of a list attribute instead.
Op op(quint64 type, quint64 modifier = Op::direct) { return Op(type, modifier); }
// The selector includes its trailing colon, even for tests such as "ferloIsEmpty:" that the cases
// give an empty Value.
Op custom(const char* selector) { return Op(Op::customSelector, Op::direct, QString::fromLatin1(selector)); }
// Takes the operator by value, so the flag is set on a copy and the caller's operator stays as it
// was.
Op negated(Op o)
{
    o.setNegated(true);
    return o;
}

// Builds single conditions and evaluates them against files of the fixture's tree. The table tests
// go through check(), which looks only at the result; the later tests call leaf() and data()
// themselves because they also inspect records, tokens or the execution context.
class ComparisonConditions : public FileTreeFixture {
protected:
    // GoogleTest runs this once, before the first test of the suite, so the rule classes are
    // registered before any condition is built.
    static void SetUpTestSuite() { ferloRegisterRuleClasses(); }

    // Each call starts the file with its own empty attributes and execution context, so nothing an
    // earlier evaluation left there can affect the next one. Tests that look into the context
    // afterwards keep the returned pointer.
    std::shared_ptr<ComVantorel_FerloFileData> data(const QString& path)
    {
        auto file = ComVantorel_FerloFileData::fileDataWithPath(path);
        file->setFerloAttributes(platform::Dictionary());
        file->setExecutionContext(platform::Dictionary());
        return file;
    }

    // Uses EXPECT because ASSERT returns without a value and so cannot be used in a function that
    // returns one. A failed build is reported with its error and the null node is still returned,
    // so callers that may meet one must check it.
    static PredicatePtr leaf(const char* attribute, const Op& o, const Value& value)
    {
        platform::Error error;
        PredicatePtr node = ferloPredicateWithAttribute(QString::fromUtf8(attribute), o, value, &error);
        EXPECT_TRUE(node) << error.toString().toStdString();
        return node;
    }

    // The file is a pointer to a member of FileTree, so a table row names a file without needing
    // the tree; check() resolves it against the fixture's own tree. `what` labels the row in
    // failure messages.
    struct Case {
        const char* what;
        const char* attribute;
        Op op;
        Value value;
        QString FileTree::*file;
        bool expected;
    };
    // Each case is evaluated as it stands and once more precached, as a
    // pass's rules are, reading its key paths through the readers it keeps.
    void check(const std::initializer_list<Case>& cases)
    {
        for (const Case& c : cases) {
            // The condition and the file data are both built anew for each pass, so the plain run
            // cannot profit from readers that precaching set up, and a difference between the two
            // runs shows up under its own trace label.
            for (const bool precached : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (precached ? " (precached)" : ""));
                const PredicatePtr node = leaf(c.attribute, c.op, c.value);
                // ASSERT returns from check() only: the remaining rows of this table are skipped,
                // while the test body that called it goes on.
                ASSERT_TRUE(node);
                if (precached)
                    ferloPrecache(node);
                // An evaluation that raises is recorded as a failure of this row, and the loop
                // carries on with the next pass instead of ending the whole test.
                try {
                    // The member access binds first, so this reads as tree.*(c.file): the path
                    // that the row selects.
                    EXPECT_EQ(ferloEvaluateWithObject(node, data(tree.*c.file)), c.expected)
                        << node->predicateFormat().toStdString();
                } catch (const platform::FerloException& exception) {
                    ADD_FAILURE() << exception.what();
                }
            }
        }
    }
};

} // namespace

TEST_F(ComparisonConditions, TextComparisons)
{
    // Values are often written in another letter case than the file's, as with ".TXT" and "PLAIN",
    // so a comparison that became case-sensitive would fail here. The negated row expects false
    // because the name does contain "lain": negation flips the finished result.
    check({
        {"ends with, any case", "name", op(Op::endsWith), QStringLiteral(".TXT"), &FileTree::plain, true},
        {"ends with, other file", "name", op(Op::endsWith), QStringLiteral(".txt"), &FileTree::pdf, false},
        {"begins with", "name", op(Op::beginsWith), QStringLiteral("PLAIN"), &FileTree::plain, true},
        {"equal extension", "extension", op(Op::equalTo), QStringLiteral("PDF"), &FileTree::pdf, true},
        {"not equal extension", "extension", op(Op::notEqualTo), QStringLiteral("pdf"), &FileTree::plain, true},
        {"contains", "name", op(Op::contains), QStringLiteral("LAIN"), &FileTree::plain, true},
        {"does not contain (negated)", "name", negated(op(Op::contains)), QStringLiteral("lain"), &FileTree::plain, false},
        {"matches a regular expression", "name", op(Op::matches), QStringLiteral("^A\\.B\\.C$"), &FileTree::dotted, true},
        {"like a wildcard", "name", op(Op::like), QStringLiteral("*.t?t"), &FileTree::plain, true},
        {"like a wildcard, no", "name", op(Op::like), QStringLiteral("*.t?t"), &FileTree::zip, false},
        {"in a list of extensions", "extension", op(Op::in), Array{QStringLiteral("jpg"), QStringLiteral("JPEG")},
         &FileTree::jpeg, true},
        {"comment contains", "finderComment", op(Op::contains), QStringLiteral("COMMENT"), &FileTree::tagged, true},
        {"contains object, any case", "name", custom("ferloContainsObject:"), QStringLiteral("LAIN"), &FileTree::plain,
         true},
        {"kind is not empty", "kind", negated(custom("ferloIsEmpty:")), Value(), &FileTree::pdf, true},
        {"comment is empty", "finderComment", custom("ferloIsEmpty:"), Value(), &FileTree::plain, true},
    });
}

TEST_F(ComparisonConditions, ListComparisons)
{
    // Op::any needs one element that matches, so a file without tags gives false.
    // "ferloContainsObjects:" asks that nothing in the given list is missing, so an empty list
    // holds even for the untagged file.
    check({
        {"any tag is red", "tags", op(Op::equalTo, Op::any), QStringLiteral("red"), &FileTree::tagged, true},
        {"any tag is red, untagged file", "tags", op(Op::equalTo, Op::any), QStringLiteral("red"), &FileTree::plain,
         false},
        {"contains the tags", "tags", custom("ferloContainsObjects:"), Array{QStringLiteral("Red")}, &FileTree::tagged,
         true},
        {"contains no tags at all", "tags", custom("ferloContainsObjects:"), Array{}, &FileTree::plain, true},
        {"a tag contains", "tags", custom("ferloContainsObjectThatContainsObject:"), QStringLiteral("proj"),
         &FileTree::tagged, true},
        {"tags are empty", "tags", custom("ferloIsEmpty:"), Value(), &FileTree::plain, true},
        {"a keyword of the photo", "keywords", custom("ferloContainsObjects:"), Array{QStringLiteral("beach")},
         &FileTree::jpeg, true},
    });
}

TEST_F(ComparisonConditions, NumberAndSizeComparisons)
{
    // Takes the first entry of the unit list, so the measurement case depends on that list's
    // order: five of these units must stay below the size of the plain file.
    const Value fiveBytes =
        Value(std::make_shared<ComVantorel_PemmetMeasurement>(5, ComVantorel_PemmetUnit::dataCapacityUnits().at(0)));
    // Sizes are compared both with bare numbers and with a measurement. The two rows around 10 fix
    // the direction of the comparison, and the folder's count of 2 must equal 2 yet fail "at least
    // 3". The empty file's size is a real zero and equals 0, unlike a missing number, which the
    // next test covers.
    check({
        {"label colour", "labelColor", op(Op::equalTo), 1, &FileTree::tagged, true},
        {"label colour, none", "labelColor", op(Op::equalTo), 1, &FileTree::plain, false},
        {"sub-item count", "subitemCount", op(Op::equalTo), 2, &FileTree::folder, true},
        {"sub-item count at least", "subitemCount", op(Op::greaterThanOrEqualTo), 3, &FileTree::folder, false},
        {"size above a number", "sizeObject", op(Op::greaterThan), 10, &FileTree::plain, true},
        {"size below a number", "sizeObject", op(Op::lessThan), 10, &FileTree::plain, false},
        {"size above a measurement", "sizeObject", op(Op::greaterThan), fiveBytes, &FileTree::plain, true},
        {"size of an empty file", "sizeObject", op(Op::equalTo), 0, &FileTree::empty, true},
        {"invisible", "isInvisible", op(Op::equalTo), true, &FileTree::hidden, true},
        {"pages of the PDF", "ferlospot:kMDItemNumberOfPages", op(Op::equalTo), 2, &FileTree::pdf, true},
        {"between", "ferlospot:kMDItemNumberOfPages", op(Op::between), Array{1, 3}, &FileTree::pdf, true},
    });
}

TEST_F(ComparisonConditions, NumberWithoutANumberMatchesNoComparison)
{
    // A text file has no page count: it is neither 2 pages, nor not 2
    // pages, nor more, nor fewer; only "is empty" holds.
    const auto pages = "ferlospot:kMDItemNumberOfPages";
    // The "!=" row shows that it is not simply the opposite of "==": both are false when there is
    // no number. "between" 0 and 10 would accept a missing count read as zero, so it guards
    // against that. The last row, 2 pages against 5, shows that "!=" still holds when a number
    // exists.
    check({
        {"==", pages, op(Op::equalTo), 2, &FileTree::plain, false},
        {"!=", pages, op(Op::notEqualTo), 2, &FileTree::plain, false},
        {"<", pages, op(Op::lessThan), 2, &FileTree::plain, false},
        {"<=", pages, op(Op::lessThanOrEqualTo), 2, &FileTree::plain, false},
        {">", pages, op(Op::greaterThan), 2, &FileTree::plain, false},
        {">=", pages, op(Op::greaterThanOrEqualTo), 2, &FileTree::plain, false},
        {"between", pages, op(Op::between), Array{0, 10}, &FileTree::plain, false},
        {"is empty", pages, custom("ferloIsEmpty:"), Value(), &FileTree::plain, true},
        {"!= on a file that has one", pages, op(Op::notEqualTo), 5, &FileTree::pdf, true},
    });
}

TEST_F(ComparisonConditions, DomainsIgnoreLetterCase)
{
    // A domain has to match in whole labels: "ample.com" is the tail of "example.com" as text, but
    // it starts in the middle of a label and so must not match.
    check({
        {"source domain", "sourceDomain", custom("ferloContainsDomain:"), QStringLiteral("EXAMPLE.com"),
         &FileTree::tagged, true},
        {"source domain, part of a label", "sourceDomain", custom("ferloContainsDomain:"), QStringLiteral("ample.com"),
         &FileTree::tagged, false},
        {"a source's domain", "sources", custom("ferloContainsObjectThatContainsDomain:"), QStringLiteral("Example.COM"),
         &FileTree::tagged, true},
    });
}

TEST_F(ComparisonConditions, TypeTextAndDates)
{
    // The photo's limit is 19 × 365.25 = 6939.75 days, which counted from the start of 2001 falls
    // on 1 January 2020. "today" and "thisYear" stand for periods: equal to "today" means falling
    // within the day, and before "thisYear" means earlier than its start. Rows about modification
    // rely on the tree having just been created.
    check({
        {"is a kind of text", "typeObject", custom("isType:"), QStringLiteral("public.plain-text"), &FileTree::plain,
         true},
        {"is not an image", "typeObject", custom("isType:"), QStringLiteral("public.image"), &FileTree::plain, false},
        {"text content", "textContent", custom("containsText:"), QStringLiteral("WORLD"), &FileTree::plain, true},
        {"photo taken before 2020", "ferlobuiltin:dateTaken", op(Op::lessThan),
         Value(platform::Date(19 * 365.25 * 86400)), &FileTree::jpeg, true},
        {"accessed before created? no: equal or later", "dateAccessed", op(Op::lessThan), keyPath("dateCreated"),
         &FileTree::empty, false},
        {"photo taken before its file was last modified", "ferlobuiltin:dateTaken", op(Op::lessThan),
         keyPath("dateModified"), &FileTree::jpeg, true},
        {"modified in the last hour (files were just made)", "dateModified", custom("ferloIsInTheLast:"), 3600,
         &FileTree::plain, true},
        {"modified today", "dateModified", op(Op::equalTo), keyPath("today"), &FileTree::plain, true},
        {"modified before this year", "dateModified", op(Op::lessThan), keyPath("thisYear"), &FileTree::plain, false},
    });
}

TEST_F(ComparisonConditions, RecordsForThePreview)
{
    const auto file = data(tree.plain);
    // Either outcome is accepted, since the order of the two times depends on the file system. The
    // checks below therefore pick the matched or the failed list according to the result.
    const PredicatePtr node = leaf("dateModified", op(Op::greaterThan), keyPath("dateAccessed"));
    const auto delegate = std::make_shared<RecordingDelegate>();
    setFerloDelegate(*node, delegate);
    const auto parent = std::make_shared<ComVantorel_FerloRuleMatchRecord>();
    // The two null arguments are the outputs for the fire time and the poll flag, which this test
    // does not ask for.
    const bool result = ferloEvaluateWithObject(node, file, nullptr, nullptr, parent);

    // Stops the test here if the count is wrong, since front() on an empty list is undefined.
    ASSERT_EQ(delegate->records.size(), 1);
    const auto& own = delegate->records.front();
    EXPECT_EQ(own->matchedFile(), file);
    EXPECT_EQ(own->doesMatch(), result);
    EXPECT_TRUE(own->wasEvaluated());
    // The order counts: the attribute's field comes first, then the field named by the value's key
    // path.
    const QList<Value> fields{QStringLiteral("dateModified"), QStringLiteral("dateAccessed")};
    EXPECT_EQ(result ? own->matchedFields() : own->failedFields(), fields) << "the value's key path too";
    EXPECT_EQ(result ? parent->matchedFields() : parent->failedFields(), fields) << "merged into the caller's";

    // A period key path names no field; without a delegate the caller's
    // record is filled directly.
    const PredicatePtr today = leaf("dateModified", op(Op::equalTo), keyPath("today"));
    // This condition has no delegate, so the record passed in is the only place where its fields
    // can be seen.
    const auto direct = std::make_shared<ComVantorel_FerloRuleMatchRecord>();
    EXPECT_TRUE(ferloEvaluateWithObject(today, file, nullptr, nullptr, direct));
    EXPECT_EQ(direct->matchedFields(), QList<Value>{QStringLiteral("dateModified")});
    EXPECT_FALSE(direct->wasEvaluated()) << "flags are the delegate's record's";
}

TEST_F(ComparisonConditions, PatternRangesAndTokenValuesReachTheRecord)
{
    const auto client = std::make_shared<FakeToken>(QStringLiteral("Client"));
    // The literal "ain" is what the pattern finds in the name, while the token stands for a
    // captured part; the two end up in separate range lists of the record.
    const auto pattern = std::make_shared<FakePattern>(Array{QStringLiteral("pla"), Value(client)}, QStringLiteral("ain"));
    const PredicatePtr node = leaf("name", custom("ferloMatchesPattern:"), Value(pattern));
    const auto delegate = std::make_shared<RecordingDelegate>();
    setFerloDelegate(*node, delegate);
    // The capture is made after the condition is built but before it is evaluated, because the
    // evaluation is what copies the token's value and range into the record.
    client->capture(QStringLiteral("ACME"), std::pair<qint64, qint64>{0, 3});

    EXPECT_TRUE(ferloEvaluateWithObject(node, data(tree.plain), nullptr, nullptr, nullptr));
    ASSERT_EQ(delegate->records.size(), 1);
    const auto& record = delegate->records.front();
    // Ranges are a start and a length: in "plain", "ain" starts at 2 and is 3 long. The secondary
    // range, 0 and 3, is the one the token captured above.
    EXPECT_EQ(record->primaryMatchedRanges(), (QList<ComVantorel_FerloRuleMatchRecord::Range>{{2, 3}}));
    EXPECT_EQ(record->secondaryMatchedRanges(), (QList<ComVantorel_FerloRuleMatchRecord::Range>{{0, 3}}));
    EXPECT_EQ(record->valueForToken(client), Value(QStringLiteral("ACME")));
}

TEST_F(ComparisonConditions, ErrorsBecomeRecordTextWhileADelegateListens)
{
    // An attribute that cannot be read (no such key) raises; the preview
    // gets the reason instead, the condition counts as not matched, and
    // nothing is predicted.
    const PredicatePtr node = leaf("noSuchAttribute", op(Op::equalTo), QStringLiteral("x"));
    const auto file = data(tree.plain);
    // The same condition is evaluated first without a delegate, where the exception must reach the
    // caller, and then with one, where it must not.
    EXPECT_THROW(ferloEvaluateWithObject(node, file, nullptr, nullptr, nullptr), platform::FerloException);

    const auto delegate = std::make_shared<RecordingDelegate>();
    setFerloDelegate(*node, delegate);
    const auto parent = std::make_shared<ComVantorel_FerloRuleMatchRecord>();
    // The starting values differ from the expected ones, 0 against the maximum interval and true
    // against false, so the checks fail if the evaluation leaves them unwritten.
    double fireTime = 0;
    bool poll = false;
    bool result = true;
    EXPECT_NO_THROW(result = ferloEvaluateWithObject(node, file, &fireTime, &poll, parent));
    EXPECT_FALSE(result);
    EXPECT_EQ(fireTime, pemmetMaxTimeInterval);
    ASSERT_EQ(delegate->records.size(), 1);
    const auto& own = delegate->records.front();
    // The error text is optional, so its presence is asserted before it is dereferenced on the
    // next line.
    ASSERT_TRUE(own->errorString());
    EXPECT_TRUE(own->errorString()->contains(QStringLiteral("noSuchAttribute")));
    EXPECT_EQ(own->failedFields(), QList<Value>{QStringLiteral("noSuchAttribute")});
    // The error is merged upwards like the fields are, so the caller's record carries the same
    // text.
    EXPECT_EQ(parent->errorString(), own->errorString());
}

TEST_F(ComparisonConditions, CurrentPredicateIsSetOnlyDuringTheEvaluation)
{
    // One file object serves both evaluations, so an entry left in its context by either would be
    // found.
    const auto file = data(tree.plain);
    const PredicatePtr node = leaf("name", op(Op::endsWith), QStringLiteral(".txt"));
    ferloEvaluateWithObject(node, file);
    EXPECT_FALSE(file->executionContext()->contains(ComVantorel_FerloFileData::ContextKeys::currentPredicate));
    // The entry must also be gone when the evaluation leaves by an exception, not just on the
    // normal way out.
    EXPECT_THROW(ferloEvaluateWithObject(leaf("noSuchAttribute", op(Op::equalTo), 1), file), platform::FerloException);
    EXPECT_FALSE(file->executionContext()->contains(ComVantorel_FerloFileData::ContextKeys::currentPredicate));
}

TEST_F(ComparisonConditions, CapturedValuesThroughAProxyToken)
{
    // "The captured date is in the last 3 days": the left side is the proxy
    // of a date custom token, bound to the file only while it evaluates.
    const auto captured = std::make_shared<FakeToken>(QStringLiteral("Invoice date"), 2);
    const auto proxy = ComVantorel_FerloPredicateProxyToken::initWithName(QStringLiteral("Invoice date"));
    // The proxy gets its values from the source token, so the link is made before the condition is
    // built and evaluated.
    proxy->setSourceToken(captured);
    // The clock is read once and used both for the captured date and as the file's process time,
    // which keeps the distance between them at exactly one day however long the test takes.
    const platform::Date process = platform::Clock::currentDate();
    const platform::Date capturedDate = process.addingTimeInterval(-86400);
    captured->capture(Value(capturedDate), std::nullopt);

    // The left side here is an object instead of an attribute name, so it is passed as a Value;
    // the window is 3 × 86400 = 259200 seconds.
    const PredicatePtr proxied = ferloPredicateWithAttribute(Value(proxy), custom("ferloIsInTheLast:"), 3 * 86400);
    ASSERT_TRUE(proxied);
    EXPECT_EQ(ferloAttribute(*proxied).toObject(), proxy);
    const auto file = data(tree.plain);
    // Must be set before the evaluation, which measures "in the last" back from this time.
    file->executionContext()->setValue(ComVantorel_FerloFileData::ContextKeys::processTime, process);
    const auto record = std::make_shared<ComVantorel_FerloRuleMatchRecord>();
    double fireTime = 0;
    bool poll = false;
    EXPECT_TRUE(ferloEvaluateWithObject(proxied, file, &fireTime, &poll, record));
    EXPECT_EQ(proxy->fileData(), nullptr) << "unbound after the evaluation";
    EXPECT_EQ(record->matchedFields(), QList<Value>{Value(platform::ObjectPtr(captured))}) << "the custom token, not its proxy";
    // The condition stops holding when the captured date leaves the window: captured one day ago
    // with a window of three days, that is two days, or 172800 seconds, after the process time.
    EXPECT_EQ(fireTime, capturedDate.timeIntervalSinceReferenceDate() + 3 * 86400) << "a date proxy is a date attribute";
    // The moment of change is known in advance, so there is no need to poll.
    EXPECT_FALSE(poll);

    const PredicatePtr changed = ferloPredicateWithAttribute(Value(proxy), custom("ferloDidChange:"), Value());
    ASSERT_EQ(ferloMonitoredAttributes(*changed).size(), 1);
    EXPECT_TRUE(ferloMonitoredAttributes(*changed).front().startsWith(QStringLiteral("ferloattribute:")));
    // The two lists differ in what they name: the referencing tokens hold the proxy used in the
    // condition, the referenced ones the custom token behind it.
    EXPECT_EQ(ferloReferencingTokens(*changed), (ComVantorel_FerloTokenList{proxy})) << "it reads a custom token";
    EXPECT_EQ(ferloReferencedCustomMatchTokens(*changed), (ComVantorel_FerloTokenList{captured}));
}
