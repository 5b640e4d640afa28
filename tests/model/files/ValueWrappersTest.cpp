// The value wrappers: what they hold, how they compare and display, how they
// archive, and the number wrapper without a number.

#include "model/files/Array.h"
#include "model/files/Date.h"
#include "model/files/DateComparand.h"
#include "model/files/NumberProxy.h"
#include "model/files/String.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::Value;

namespace {

using String = ComVantorel_FerloString;
using WrappedDate = ComVantorel_FerloDate;
using WrappedArray = ComVantorel_FerloArray;
using Number = ComVantorel_FerloNumberProxy;

// A stand-in for a period marker: the dates of one day.
class Day final : public platform::Object, public ComVantorel_FerloDateComparand {
public:
    Day(Date start, bool known = true) : start_(start), known_(known) {}
    QString className() const override { return QStringLiteral("Day"); }
    std::optional<int> compareDate(Date date) const override
    {
        if (!known_)
            return std::nullopt;
        if (date < start_)
            return -1;
        return date >= start_.addingTimeInterval(86400) ? 1 : 0;
    }

private:
    Date start_;
    bool known_;
};

TEST(ValueWrappersTest, stringsHoldAPlainString)
{
    const auto inner = String::ferloStringWithString(QStringLiteral("Report"));
    inner->setKey(QStringLiteral("name"));
    const auto outer = String::ferloStringWithValue(Value(inner));
    EXPECT_EQ(outer->stringValue(), QStringLiteral("Report")) << "a wrapper of a wrapper holds the string";
    EXPECT_EQ(outer->key(), QString());

    EXPECT_EQ(String::ferloStringWithString(QString())->stringValue(), QStringLiteral(""));
    EXPECT_FALSE(String::ferloStringWithString(QString())->stringValue().isNull());
    EXPECT_TRUE(String::ferloStringWithValue(Value())->ferloIsEmpty());
    EXPECT_FALSE(inner->ferloIsEmpty());

    EXPECT_EQ(inner->length(), 6);
    EXPECT_EQ(inner->characterAtIndex(1), QLatin1Char('e'));
    EXPECT_EQ(inner->getCharacters(2, 3), QStringLiteral("por"));
    EXPECT_EQ(inner->getCharacters(4, 99), QStringLiteral("rt"));
    EXPECT_TRUE(inner->getCharacters(9, 1).isEmpty());
    EXPECT_EQ(inner->ferloDisplayValue(), QStringLiteral("Report"));
}

TEST(ValueWrappersTest, stringsCompareWithPlainAndWrappedStrings)
{
    const auto report = String::ferloStringWithString(QStringLiteral("Report"));
    EXPECT_TRUE(report->isEqualToValue(QStringLiteral("Report")));
    EXPECT_TRUE(report->isEqualToValue(Value(String::ferloStringWithString(QStringLiteral("Report")))));
    EXPECT_TRUE(report->isEqual(*String::ferloStringWithString(QStringLiteral("Report"))));
    EXPECT_FALSE(report->isEqualToValue(QStringLiteral("report")));
    EXPECT_FALSE(report->isEqualToValue(Value(7)));
    EXPECT_EQ(report->compare(QStringLiteral("Reports")), -1);
    EXPECT_EQ(report->compare(QStringLiteral("Report")), 0);
    EXPECT_EQ(report->compare(QStringLiteral("Apple")), 1);
    EXPECT_FALSE(report->compare(Value(3)).has_value());
    EXPECT_EQ(report->hash(), String::ferloStringWithString(QStringLiteral("Report"))->hash());
}

TEST(ValueWrappersTest, listsHoldTheirOwnList)
{
    Array source{QStringLiteral("Red"), QStringLiteral("Blue")};
    const auto list = WrappedArray::ferloArrayWithArray(source);
    source.append(QStringLiteral("Green"));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->objectAtIndex(1), Value(QStringLiteral("Blue")));
    EXPECT_TRUE(list->objectAtIndex(5).isNull());
    EXPECT_EQ(list->ferloDisplayValue(), QStringLiteral("Red, Blue"));
    EXPECT_TRUE(list->isEqualToValue(Array{QStringLiteral("Red"), QStringLiteral("Blue")}));
    EXPECT_TRUE(list->isEqualToValue(Value(WrappedArray::ferloArrayWithValue(Value(list)))));
    EXPECT_FALSE(list->compare(Array{}).has_value());

    const auto none = WrappedArray::ferloArrayWithValue(Value());
    EXPECT_EQ(none->count(), 0);
    EXPECT_TRUE(none->ferloIsEmpty());
    EXPECT_EQ(none->ferloDisplayValue(), QStringLiteral(""));
}

TEST(ValueWrappersTest, numbersCompareByValueAcrossKinds)
{
    const auto five = Number::ferloNumberWithNumber(Value(5));
    EXPECT_TRUE(five->isEqualToValue(Value(5.0)));
    EXPECT_TRUE(five->isEqualToValue(Value(Number::ferloNumberWithNumber(Value(5)))));
    EXPECT_FALSE(five->isEqualToValue(Value(6)));
    EXPECT_FALSE(five->isEqualToValue(QStringLiteral("5")));
    EXPECT_EQ(five->compare(Value(4.5)), 1);
    EXPECT_EQ(five->compare(Value(6)), -1);
    EXPECT_EQ(five->compare(Value(5)), 0);
    EXPECT_EQ(Number::ferloNumberWithNumber(Value(qint64(1) << 62))->compare(Value((qint64(1) << 62) + 1)), -1)
        << "large integers compare exactly";
    EXPECT_EQ(five->ferloDisplayValue(), QStringLiteral("5"));
    EXPECT_FALSE(five->ferloIsEmpty());
}

// A number wrapper without a number must never pass a comparison: treated as
// "the same" as everything, a file without a page count would be both "at
// least 5 pages" and "at most 5 pages".
TEST(ValueWrappersTest, aNumberWrapperWithoutANumberHasNoOrder)
{
    const auto none = Number::ferloNumberWithNumber(Value());
    EXPECT_TRUE(none->ferloIsEmpty());
    EXPECT_FALSE(none->hasNumber());
    EXPECT_EQ(none->ferloDisplayValue(), QStringLiteral(""));
    for (const Value& other : {Value(0), Value(5), Value(-1.5), Value(), Value(Number::ferloNumberWithNumber(Value()))}) {
        EXPECT_FALSE(none->compare(other).has_value()) << other.description().toStdString();
        EXPECT_FALSE(none->isEqualToValue(other)) << other.description().toStdString();
    }
    EXPECT_FALSE(none->isEqual(*none));
    EXPECT_FALSE(Number::ferloNumberWithNumber(Value(3))->compare(Value(none)).has_value());
    // Something that is not a number counts as none.
    EXPECT_FALSE(Number::ferloNumberWithNumber(QStringLiteral("12"))->hasNumber());
    EXPECT_FALSE(Number::ferloNumberWithNumber(Value(std::nan("")))->compare(Value(1)).has_value());
}

TEST(ValueWrappersTest, theNullDateIsADateMarkedAsMissing)
{
    const auto shared = WrappedDate::ferloNullDate();
    EXPECT_EQ(shared, WrappedDate::ferloNullDate());
    EXPECT_TRUE(shared->ferloIsEmpty());
    EXPECT_EQ(shared->dateValue(), Date::distantPast());
    EXPECT_EQ(shared->ferloDisplayValue(), QStringLiteral(""));
    shared->setKey(QStringLiteral("dateAdded"));
    EXPECT_EQ(shared->key(), QString()) << "the shared null date carries no key";

    const auto missing = WrappedDate::ferloDateWithDate(std::nullopt);
    EXPECT_TRUE(missing->ferloIsEmpty());
    missing->setKey(QStringLiteral("creationDate"));
    EXPECT_EQ(missing->key(), QStringLiteral("creationDate"));

    const auto ancient = WrappedDate::ferloDateWithDate(Date::distantPast());
    EXPECT_FALSE(ancient->ferloIsEmpty()) << "the same instant is not the null date";
    EXPECT_TRUE(ancient->isEqualToValue(Value(shared)));
}

TEST(ValueWrappersTest, datesCompareByInstantOrByAskingAComparand)
{
    const Date start(700000000.0);
    const auto noon = WrappedDate::ferloDateWithTimeIntervalSinceReferenceDate(start.timeIntervalSinceReferenceDate() + 43200);
    EXPECT_EQ(noon->compare(start), 1);
    EXPECT_EQ(noon->compare(Value(WrappedDate::ferloDateWithDate(start.addingTimeInterval(86400)))), -1);
    EXPECT_TRUE(noon->isEqualToValue(start.addingTimeInterval(43200)));
    EXPECT_FALSE(noon->compare(QStringLiteral("today")).has_value());

    const auto day = std::make_shared<Day>(start);
    EXPECT_EQ(noon->compare(Value(day)), 0);
    EXPECT_TRUE(noon->isEqualToValue(Value(day)));
    EXPECT_EQ(WrappedDate::ferloDateWithDate(start.addingTimeInterval(-1))->compare(Value(day)), -1);
    EXPECT_EQ(WrappedDate::ferloDateWithDate(start.addingTimeInterval(86400))->compare(Value(day)), 1);
    EXPECT_EQ(WrappedDate::ferloDateWithDate(start)->compare(Value(day)), 0);

    const auto unknown = std::make_shared<Day>(start, false);
    EXPECT_FALSE(noon->compare(Value(unknown)).has_value());
    EXPECT_FALSE(noon->isEqualToValue(Value(unknown)));
}

TEST(ValueWrappersTest, wrappersArchiveAsTheirPlainValues)
{
    const Dictionary root{{QStringLiteral("string"), Value(String::ferloStringWithString(QStringLiteral("Report")))},
                          {QStringLiteral("date"), Value(WrappedDate::ferloDateWithDate(Date(1000.0)))},
                          {QStringLiteral("list"), Value(WrappedArray::ferloArrayWithArray(Array{1, QStringLiteral("x")}))}};
    const Dictionary plain{{QStringLiteral("string"), QStringLiteral("Report")},
                           {QStringLiteral("date"), Date(1000.0)},
                           {QStringLiteral("list"), Array{1, QStringLiteral("x")}}};

    platform::Error error;
    const QByteArray list = platform::PropertyList::write(root, platform::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(list.isEmpty()) << error.description.toStdString();
    const Value readList = platform::PropertyList::read(list, &error);
    EXPECT_TRUE(readList.isEqual(plain)) << readList.description().toStdString();

    const QByteArray archive = platform::KeyedArchiver::archivedData(root, &error);
    ASSERT_FALSE(archive.isEmpty()) << error.description.toStdString();
    const Value readArchive = platform::KeyedUnarchiver::unarchivedObject(archive, {}, &error);
    EXPECT_TRUE(readArchive.isEqual(plain)) << readArchive.description().toStdString();

    // The number wrapper is not a number: it is never stored.
    const QByteArray number =
        platform::KeyedArchiver::archivedData(Value(Number::ferloNumberWithNumber(Value(3))), &error);
    EXPECT_TRUE(number.isEmpty());
}

TEST(ValueWrappersTest, displayValues)
{
    EXPECT_EQ(ComVantorel_FerloValueWrapper::displayValueOf(Array{QStringLiteral("a"), 2,
                                                                  Value(String::ferloStringWithString(QStringLiteral("b")))}),
              QStringLiteral("a, 2, b"));
    EXPECT_EQ(ComVantorel_FerloValueWrapper::displayValueOf(Value()), QStringLiteral(""));
    EXPECT_FALSE(WrappedDate::ferloDateWithDate(Date(0.0))->ferloDisplayValue().isEmpty());
    EXPECT_EQ(ComVantorel_FerloValueWrapper::unwrapped(Value(String::ferloStringWithString(QStringLiteral("x")))),
              Value(QStringLiteral("x")));
    EXPECT_EQ(ComVantorel_FerloValueWrapper::unwrapped(Value(4)), Value(4));
}

} // namespace
