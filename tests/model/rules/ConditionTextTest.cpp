// The canonical text of conditions as the rule editor builds them. It enters
// every rule's signature: a change here makes the worker run every rule's
// actions again on files they have already handled, so these texts are
// frozen.

#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/tokens/TimeRecurrence.h"
#include "pemmet/Measurement.h"
#include "platform/core/IndexSet.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Date;
using platform::PredicatePtr;
using platform::Value;
using Op = ComVantorel_FerloOperator;

namespace {

Value keyPath(const char* path) { return Value(platform::Expression::expressionForKeyPath(QString::fromLatin1(path))); }
Op op(quint64 type, quint64 modifier = Op::direct) { return Op(type, modifier); }
Op custom(const char* selector) { return Op(Op::customSelector, Op::direct, QString::fromLatin1(selector)); }
Value measurement(double amount, const std::shared_ptr<ComVantorel_PemmetUnit>& unit)
{
    return std::make_shared<ComVantorel_PemmetMeasurement>(amount, unit);
}

PredicatePtr leaf(const char* attribute, const Op& o, const Value& value)
{
    return ferloPredicateWithAttribute(QString::fromUtf8(attribute), o, value);
}

} // namespace

TEST(ConditionText, GoldenTexts)
{
    ferloRegisterRuleClasses();
    const auto& time = ComVantorel_PemmetUnit::timeUnits();
    const auto& bytes = ComVantorel_PemmetUnit::dataCapacityUnits();
    auto weekdays = ComVantorel_FerloTimeRecurrence::timeRecurrence();
    weekdays->setHour(8);
    weekdays->setMinute(30);
    weekdays->setDay(ComVantorel_FerloTimeRecurrence::Weekday);
    Op notContains = op(Op::contains);
    notContains.setNegated(true);

    struct Case {
        PredicatePtr condition;
        const char* text;
    };
    const Case cases[] = {
        {leaf("name", op(Op::endsWith), QStringLiteral(".pdf")), R"(name ENDSWITH[cd] ".pdf")"},
        {leaf("name", op(Op::beginsWith), QStringLiteral("Invoice")), R"(name BEGINSWITH[cd] "Invoice")"},
        {leaf("extension", op(Op::equalTo), QStringLiteral("pdf")), R"(extension ==[cd] "pdf")"},
        {leaf("extension", op(Op::notEqualTo), QStringLiteral("tmp")), R"(extension !=[cd] "tmp")"},
        {leaf("name", op(Op::contains), QStringLiteral("draft")), R"(name CONTAINS[cd] "draft")"},
        {leaf("name", notContains, QStringLiteral("draft")), R"(NOT name CONTAINS[cd] "draft")"},
        {leaf("name", op(Op::matches), QStringLiteral("^IMG_\\d+$")), R"(name MATCHES[cd] "^IMG_\\d+$")"},
        {leaf("name", op(Op::like), QStringLiteral("*.jp?g")), R"(name LIKE[cd] "*.jp?g")"},
        {leaf("extension", op(Op::in), Array{QStringLiteral("jpg"), QStringLiteral("jpeg")}),
         R"(extension IN[cd] {"jpg", "jpeg"})"},
        {leaf("name", op(Op::equalTo), QStringLiteral("say \"hi\"\n")), R"(name ==[cd] "say \"hi\"\n")"},
        {leaf("tags", op(Op::equalTo, Op::any), QStringLiteral("Red")), R"(ANY tags ==[cd] "Red")"},
        {leaf("tags", custom("ferloContainsObjects:"), Array{QStringLiteral("Project X"), QStringLiteral("Red")}),
         R"(tags ferloContainsObjects: {"Project X", "Red"})"},
        {leaf("labelColor", op(Op::equalTo), 2), R"(labelColor ==[cd] 2)"},
        {leaf("isInvisible", op(Op::equalTo), true), R"(isInvisible ==[cd] 1)"},
        {leaf("subitemCount", op(Op::greaterThan), 10), R"(subitemCount >[cd] 10)"},
        {leaf("sizeObject", op(Op::greaterThanOrEqualTo), measurement(500, bytes.at(2))),
         R"(sizeObject >=[cd] 500 megabytes)"},
        {leaf("sizeObject", custom("ferloIsInTheTop:"), 5), R"(sizeObject ferloIsInTheTop: 5)"},
        {leaf("dateAdded", custom("ferloIsInTheLast:"), measurement(3, time.at(3))), R"(dateAdded ferloIsInTheLast: 3 days)"},
        {leaf("dateModified", custom("ferloIsInTheLast:"), 3600), R"(dateModified ferloIsInTheLast: 3600)"},
        {leaf("dateModified", custom("ferloIsInTheNext:"), measurement(1, time.at(4))),
         R"(dateModified ferloIsInTheNext: 1 week)"},
        {leaf("dateModified", op(Op::equalTo), keyPath("today")), R"(dateModified ==[cd] today)"},
        {leaf("dateCreated", op(Op::lessThan), keyPath("thisWeek")), R"(dateCreated <[cd] thisWeek)"},
        {leaf("dateAccessed", op(Op::lessThan), keyPath("dateCreated")), R"(dateAccessed <[cd] dateCreated)"},
        {leaf("dateModified", op(Op::greaterThan), Value(Date(757382400))),
         R"(dateModified >[cd] CAST(757382400, "NSDate"))"},
        {leaf("dateAdded", op(Op::between), Array{Date(0), Date(86400.5)}),
         R"(dateAdded BETWEEN[cd] {CAST(0, "NSDate"), CAST(86400.5, "NSDate")})"},
        {leaf("currentDateProxy", custom("matchesRecurrence:"), Value(weekdays)),
         R"(currentDateProxy matchesRecurrence: 8:30 2 - days of the week: () days of the month: () months: ())"},
        {leaf("kind", custom("ferloIsEmpty:"), Value()), R"(kind ferloIsEmpty: nil)"},
        {leaf("ferlospot:kMDItemAuthors", custom("ferloContainsObjectThatContainsObject:"), QStringLiteral("Smith")),
         R"(ferlospot:kMDItemAuthors ferloContainsObjectThatContainsObject: "Smith")"},
        {leaf("sourceDomain", custom("ferloContainsDomain:"), QStringLiteral("example.com")),
         R"(sourceDomain ferloContainsDomain: "example.com")"},
        {leaf("typeObject", custom("isType:"), QStringLiteral("public.image")), R"(typeObject isType: "public.image")"},
        {leaf("textContent", custom("containsText:"), QStringLiteral("invoice")), R"(textContent containsText: "invoice")"},
        {leaf("tags", custom("ferloDidChange:"), Value()), R"(tags ferloDidChange: nil)"},
        {platform::CompoundPredicate::andPredicateWithSubpredicates(
             {leaf("name", op(Op::endsWith), QStringLiteral(".pdf")),
              leaf("dateAdded", custom("ferloIsInTheLast:"), measurement(3, time.at(3)))}),
         R"(name ENDSWITH[cd] ".pdf" AND dateAdded ferloIsInTheLast: 3 days)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.condition) << c.text;
        EXPECT_EQ(c.condition->predicateFormat().toStdString(), std::string(c.text));
        // A deep copy (a copied rule) keeps the text, and so the signature.
        EXPECT_EQ(pemmetDeepCopy(c.condition)->predicateFormat().toStdString(), std::string(c.text));
    }
}
