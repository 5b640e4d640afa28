// A precached comparison reads its cheap attributes (name, extension, the
// creation and modification dates) without the wrapper the Value-based
// evaluation reads; both readings must answer alike. Each condition of the
// tables is made twice, evaluated once as it stands (Value-based) and once
// precached (direct where it can be), over the same real files: results,
// errors, predicted fire times and polling flags must agree. The clock and
// calendar are held (Europe/Berlin, on the Saturday before summer time
// begins), and the files' dates lie on and around the day's boundaries.

#include "model/files/FileData.h"
#include "model/files/PeriodMarker.h"
#include "model/rules/ConditionSideData.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "pemmet/Measurement.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"
#include "tests/model/files/FileTreeFixture.h"
#include "tests/model/rules/OperatorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using platform::Array;
using platform::ComparisonPredicate;
using platform::Date;
using platform::Expression;
using platform::PredicatePtr;
using platform::Value;

namespace {

constexpr const char* berlin = "Europe/Berlin";
const Date now = wallClock(berlin, 2024, 3, 30, 12, 0);
const Date midnight = wallClock(berlin, 2024, 3, 30);

// One comparison, made afresh for each reading.
struct Condition {
    QString attribute;
    ComparisonPredicate::OperatorType type = ComparisonPredicate::EqualTo;
    unsigned options = 0;
    Value right; // a constant, or an expression (a key path)
    QString selector = {};
    ComparisonPredicate::Modifier modifier = ComparisonPredicate::Direct;
    bool negated = false;

    PredicatePtr make() const
    {
        const platform::ExpressionPtr left = Expression::expressionForKeyPath(attribute);
        platform::ExpressionPtr rightSide = right.as<Expression>();
        if (!rightSide)
            rightSide = Expression::expressionForConstantValue(right);
        PredicatePtr node = selector.isEmpty()
            ? PredicatePtr(ComparisonPredicate::make(left, rightSide, modifier, type, options))
            : PredicatePtr(ComparisonPredicate::makeWithCustomSelector(left, rightSide, selector, modifier));
        return negated ? platform::CompoundPredicate::notPredicateWithSubpredicate(node) : node;
    }
};

struct Outcome {
    bool result = false;
    QString error;
    double fireTime = 0;
    bool poll = false;
};

QString describe(const Condition& condition, const QString& file)
{
    return condition.make()->predicateFormat() + QStringLiteral(" on ") + file;
}

Value keyPath(const char* path) { return Value(Expression::expressionForKeyPath(QString::fromLatin1(path))); }

Value timeAmount(double amount, int unitIndex)
{
    return std::make_shared<ComVantorel_PemmetMeasurement>(amount, ComVantorel_PemmetUnit::timeUnits().at(unitIndex));
}
constexpr int hoursUnit = 2, daysUnit = 3, weeksUnit = 4;

class DirectComparisons : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ferloRegisterRuleClasses(); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString make(const QString& name, std::optional<Date> modified = std::nullopt)
    {
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1Char('/')))
            EXPECT_TRUE(QDir().mkpath(path));
        else
            EXPECT_TRUE(FileTree::writeFile(path, "x"));
        if (modified) {
            const double unix = modified->toUnixTime();
            timespec times[2];
            times[0].tv_sec = times[1].tv_sec = time_t(std::floor(unix));
            times[0].tv_nsec = times[1].tv_nsec = long((unix - std::floor(unix)) * 1e9);
            EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
        return path;
    }

    // A file with `tags`, one without, and an item that is gone.
    QStringList taggedUntaggedAndGone(const QByteArray& tags)
    {
        const QString tagged = make(QStringLiteral("tagged.txt"));
        EXPECT_TRUE(FileTree::setXattr(tagged, "user.xdg.tags", tags));
        return {tagged, make(QStringLiteral("plain.pdf")), dir.filePath(QStringLiteral("gone"))};
    }

    Outcome evaluate(const PredicatePtr& node, const QString& path) const
    {
        auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
        data->setFerloAttributes(platform::Dictionary());
        data->setExecutionContext(platform::Dictionary{{ComVantorel_FerloFileData::ContextKeys::processTime, now}});
        Outcome outcome;
        try {
            outcome.result = ferloEvaluateWithObject(node, data, &outcome.fireTime, &outcome.poll);
        } catch (const platform::FerloException& exception) {
            outcome.error = exception.reason();
        }
        return outcome;
    }

    // Every condition on every file, both ways. `direct` tells whether the
    // precached comparison must read its attribute directly.
    void expectSameAnswers(const std::vector<Condition>& conditions, const QStringList& files, bool direct)
    {
        for (const Condition& condition : conditions) {
            const PredicatePtr plain = condition.make();
            const PredicatePtr precached = condition.make();
            ASSERT_TRUE(plain && precached) << condition.attribute.toStdString();
            ferloPrecache(precached);
            const platform::Predicate* leaf = precached.get();
            if (condition.negated)
                leaf = static_cast<const platform::CompoundPredicate&>(*precached).subpredicates().at(0).get();
            const auto* sideData = ComVantorel_FerloConditionSideData::find(*leaf);
            EXPECT_EQ(sideData && sideData->directComparison(), direct) << precached->predicateFormat().toStdString();
            for (const QString& file : files) {
                SCOPED_TRACE(describe(condition, file).toStdString());
                const Outcome expected = evaluate(plain, file);
                const Outcome got = evaluate(precached, file);
                EXPECT_EQ(got.result, expected.result);
                EXPECT_EQ(got.error.toStdString(), expected.error.toStdString());
                EXPECT_EQ(got.fireTime, expected.fireTime);
                EXPECT_EQ(got.poll, expected.poll);
            }
        }
    }

    CalendarScope calendar{berlin, "de_DE"};
    platform::ManualClock clock{now};
    platform::ScopedClock scoped{clock};
    QTemporaryDir dir;
};

} // namespace

// Names, display names and extensions in both cases, with and without marks
// (precomposed and decomposed), with a sharp s, a dotted capital I and a
// colon, without an extension, with a leading or trailing dot, a folder, and
// an item that is gone; every text
// operator under every set of options, against texts that differ in case,
// marks or nothing, an empty text, and lists for IN.
TEST_F(DirectComparisons, TextsAnswerAsTheirWrappers)
{
    const QStringList files = {
        make(QStringLiteral("Report.PDF")),     make(QStringLiteral("report.pdf")),
        make(QStringLiteral("Café Notes.txt")), make(QStringLiteral("Cafe\u0301 notes.TXT")),
        make(QStringLiteral("STRASSE.md")),     make(QStringLiteral("straße.md")),
        make(QStringLiteral(".hidden")),        make(QStringLiteral("noextension")),
        make(QStringLiteral("trailing.")),      make(QStringLiteral("a.b.c")),
        make(QStringLiteral("İstanbul.txt")),   make(QStringLiteral("folder.d/")),
        make(QStringLiteral("at 12:30.pdf")),   dir.filePath(QStringLiteral("gone.pdf")),
    };
    using C = ComparisonPredicate;
    const std::vector<C::OperatorType> operators = {C::EqualTo,    C::NotEqualTo, C::LessThan, C::LessThanOrEqualTo,
                                                     C::GreaterThan, C::GreaterThanOrEqualTo, C::BeginsWith,
                                                     C::EndsWith,   C::Contains,   C::In,       C::Like};
    const QStringList texts = {QStringLiteral("report.pdf"), QStringLiteral("PDF"),   QStringLiteral("pdf"),
                               QStringLiteral("cafe"),       QStringLiteral("Café"), QStringLiteral("strasse"),
                               QStringLiteral("istanbul"),   QStringLiteral(""),      QStringLiteral("r*.p?f")};
    const std::vector<unsigned> optionSets = {0, C::CaseInsensitive, C::DiacriticInsensitive,
                                              C::CaseInsensitive | C::DiacriticInsensitive,
                                              C::CaseInsensitive | C::DiacriticInsensitive | C::Normalized};
    std::vector<Condition> conditions;
    for (const char* attribute : {"name", "displayName", "extension"})
        for (const unsigned options : optionSets) {
            for (const C::OperatorType type : operators)
                for (const QString& text : texts)
                    conditions.push_back({QString::fromLatin1(attribute), type, options, text});
            conditions.push_back({QString::fromLatin1(attribute), C::In, options,
                                  Array{QStringLiteral("pdf"), QStringLiteral("TXT"), QStringLiteral("")}});
            conditions.push_back({QString::fromLatin1(attribute), C::In, options, Array{}});
            for (const char* pattern : {"[a-z]+\\.pdf", "(?i)caf.*", "", ".*"})
                conditions.push_back({QString::fromLatin1(attribute), C::Matches, options, QString::fromUtf8(pattern)});
        }
    // Negated, as the rule editor's "does not" conditions are.
    conditions.push_back({QStringLiteral("name"), C::BeginsWith, C::CaseInsensitive, QStringLiteral("re"), {}, C::Direct, true});
    conditions.push_back({QStringLiteral("extension"), C::In, 0, Array{QStringLiteral("pdf")}, {}, C::Direct, true});
    expectSameAnswers(conditions, files, true);
}

// What only the Value-based evaluation answers gives its answers and errors
// as before: a pattern that does not compile, operands of the wrong kind,
// lists on the right that hold more than strings, ANY, a key path on the
// right, and the other array operators on tags.
TEST_F(DirectComparisons, OtherComparisonsStayAsTheyWere)
{
    const QStringList files = taggedUntaggedAndGone("Red,Project X");
    using C = ComparisonPredicate;
    const unsigned cd = C::CaseInsensitive | C::DiacriticInsensitive;
    expectSameAnswers(
        {
            {QStringLiteral("name"), C::Matches, 0, QStringLiteral("(")},
            {QStringLiteral("name"), C::BeginsWith, 0, Value(5)},
            {QStringLiteral("name"), C::EqualTo, 0, Value(5)},
            {QStringLiteral("name"), C::BeginsWith, 0, Value()},
            {QStringLiteral("name"), C::In, cd, Array{QStringLiteral("plain.pdf"), Value(1)}},
            {QStringLiteral("name"), C::Between, 0, Array{QStringLiteral("a"), QStringLiteral("z")}},
            {QStringLiteral("name"), C::EqualTo, 0, keyPath("name")},
            {QStringLiteral("name"), C::EqualTo, cd, QStringLiteral("PLAIN.PDF"), {}, C::Any},
            {QStringLiteral("tags"), C::EqualTo, cd, QStringLiteral("red"), {}, C::Any},
            {QStringLiteral("tags"), C::EqualTo, cd, QStringLiteral("red"), {}, C::All},
            {QStringLiteral("tags"), C::CustomSelector, 0, Array{QStringLiteral("Red")}, QStringLiteral("ferloContainsObjects:")},
            {QStringLiteral("tags"), C::CustomSelector, 0, QStringLiteral("proj"), QStringLiteral("ferloContainsObject:")},
            {QStringLiteral("dateModified"), C::BeginsWith, 0, QStringLiteral("2024")},
            {QStringLiteral("dateModified"), C::EqualTo, 0, QStringLiteral("today")},
            {QStringLiteral("dateModified"), C::EqualTo, 0, keyPath("dateCreated")},
        },
        files, false);
}

// Dates on and around the day's boundaries, a year's end, the reference
// date, and an item that is gone (no date: the distant past), compared with
// the periods (key paths and a constant), with dates (one not a number), and
// by the relative-date operators, plain and negated; predictions included.
TEST_F(DirectComparisons, DatesAnswerAsTheirWrappers)
{
    const QStringList files = {
        make(QStringLiteral("now"), now),
        make(QStringLiteral("midnight"), midnight),
        make(QStringLiteral("before-midnight"), Date(midnight.timeIntervalSinceReferenceDate() - 1)),
        make(QStringLiteral("half-second-before"), Date(midnight.timeIntervalSinceReferenceDate() - 0.5)),
        make(QStringLiteral("three-days"), Date(now.timeIntervalSinceReferenceDate() - 3 * 86400)),
        make(QStringLiteral("year-end"), wallClock(berlin, 2023, 12, 31, 23, 59, 59)),
        make(QStringLiteral("reference"), Date(0.0)),
        make(QStringLiteral("tomorrow"), Date(midnight.timeIntervalSinceReferenceDate() + 86400)),
        dir.filePath(QStringLiteral("gone")),
    };
    using C = ComparisonPredicate;
    const std::vector<C::OperatorType> operators = {C::EqualTo,     C::NotEqualTo,          C::LessThan,
                                                     C::LessThanOrEqualTo, C::GreaterThan, C::GreaterThanOrEqualTo};
    const std::vector<Value> rights = {keyPath("today"),      keyPath("thisWeek"), keyPath("thisMonth"),
                                       keyPath("thisQuarter"), keyPath("thisYear"), Value(midnight),
                                       Value(Date(now.timeIntervalSinceReferenceDate() - 86400)),
                                       Value(platform::ObjectPtr(ComVantorel_FerloPeriodMarker::ferloThisWeekDate())),
                                       Value(Date(std::nan("")))};
    std::vector<Condition> conditions;
    for (const char* attribute : {"dateModified", "modificationDate", "dateCreated", "creationDate"}) {
        for (const C::OperatorType type : operators)
            for (const Value& right : rights)
                conditions.push_back({QString::fromLatin1(attribute), type, C::CaseInsensitive, right});
        for (const char* selector : {"ferloIsInTheLast:", "ferloIsInTheNext:"})
            for (const Value& amount : {timeAmount(1, daysUnit), timeAmount(3, hoursUnit), timeAmount(2, weeksUnit)})
                conditions.push_back({QString::fromLatin1(attribute), C::CustomSelector, 0, amount,
                                      QString::fromLatin1(selector)});
    }
    conditions.push_back({QStringLiteral("dateModified"), C::EqualTo, 0, keyPath("today"), {}, C::Direct, true});
    conditions.push_back({QStringLiteral("dateModified"), C::CustomSelector, 0, timeAmount(1, daysUnit),
                          QStringLiteral("ferloIsInTheLast:"), C::Direct, true});
    expectSameAnswers(conditions, files, true);
}

// CONTAINS on the tags of a tagged, an untagged and a gone item (whose tags
// cannot be read: the same error both ways), with texts in other cases, an
// empty text, a number, nothing and a list.
TEST_F(DirectComparisons, TagsContainAsTheirLists)
{
    const QStringList files = taggedUntaggedAndGone("Red,Project X,Café");
    using C = ComparisonPredicate;
    std::vector<Condition> conditions;
    for (const unsigned options : {0u, unsigned(C::CaseInsensitive | C::DiacriticInsensitive)})
        for (const Value& right : {Value(QStringLiteral("Red")), Value(QStringLiteral("red")),
                                   Value(QStringLiteral("Project X")), Value(QStringLiteral("cafe")),
                                   Value(QStringLiteral("")), Value(5), Value(), Value(Array{QStringLiteral("Red")})})
            conditions.push_back({QStringLiteral("tags"), C::Contains, options, right});
    conditions.push_back({QStringLiteral("tags"), C::Contains, 0, QStringLiteral("Red"), {}, C::Direct, true});
    expectSameAnswers(conditions, files, true);
}

// The size as the plain number ("size") and through its proxy
// ("sizeObject") of a file with bytes, an empty file (measured again every
// time), a folder with a file in it (measured), a symbolic link and an item
// that is gone (the same error both ways), ordered against whole and
// fractional numbers, a negative one, one past 2^53 and one that is not a
// number; plain and negated.
TEST_F(DirectComparisons, SizesAnswerAsTheirWrappers)
{
    const QString folder = make(QStringLiteral("folder/"));
    ASSERT_TRUE(FileTree::writeFile(folder + QStringLiteral("/inside"), QByteArray(3000, 'x')));
    const QString bytes = dir.filePath(QStringLiteral("bytes.bin"));
    ASSERT_TRUE(FileTree::writeFile(bytes, QByteArray(4096, 'y')));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(FileTree::writeFile(empty, QByteArray()));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink("bytes.bin", QFile::encodeName(link).constData()), 0);
    const QStringList files = {bytes, empty, folder, link, make(QStringLiteral("one")), dir.filePath(QStringLiteral("gone"))};
    using C = ComparisonPredicate;
    const std::vector<C::OperatorType> operators = {C::EqualTo,     C::NotEqualTo,          C::LessThan,
                                                     C::LessThanOrEqualTo, C::GreaterThan, C::GreaterThanOrEqualTo};
    const std::vector<Value> rights = {Value(0),    Value(1),      Value(4096),   Value(3000),
                                       Value(-1),   Value(4095.5), Value(1e300),  Value(qint64(1) << 53),
                                       Value(std::nan(""))};
    std::vector<Condition> conditions;
    for (const char* attribute : {"size", "sizeObject"})
        for (const unsigned options : {0u, unsigned(C::CaseInsensitive)})
            for (const C::OperatorType type : operators)
                for (const Value& right : rights)
                    conditions.push_back({QString::fromLatin1(attribute), type, options, right});
    conditions.push_back({QStringLiteral("sizeObject"), C::GreaterThan, 0, Value(100), {}, C::Direct, true});
    conditions.push_back({QStringLiteral("size"), C::LessThan, 0, Value(100), {}, C::Direct, true});
    expectSameAnswers(conditions, files, true);

    // Sizes compared otherwise stay with the Value-based evaluation.
    expectSameAnswers(
        {
            {QStringLiteral("sizeObject"), C::GreaterThan, 0, QStringLiteral("100")},
            {QStringLiteral("size"), C::EqualTo, 0, QStringLiteral("1")},
            {QStringLiteral("sizeObject"), C::GreaterThan, 0, Value()},
            {QStringLiteral("size"), C::GreaterThan, 0, Value(true)},
            {QStringLiteral("size"), C::EqualTo, 0, keyPath("size")},
            {QStringLiteral("sizeObject"), C::Between, 0, Array{Value(1), Value(5000)}},
        },
        files, false);
}
