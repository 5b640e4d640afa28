/*
 * Feeds hand-built match records through the preview model and compares the rows that come out.
 * The parameterized suite sets the invalid flag and the path, loads one record and compares the
 * whole row list, so a missing, extra or misplaced row fails. Two small functions stand in for the
 * model's sources of names and values, which makes the expected text predictable: the key "size"
 * becomes the name "Size" and the value "size-value". The remaining tests load twice or hand in a
 * value after loading, and check which record the rows then speak for.
 */
#include "pane/editor/preview/RuleRowPreviewModel.h"

#include "model/files/RankToken.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using Model = ComVantorel_FerloRuleRowPreviewModel;
using PreviewRow = Model::PreviewRow;
using RowType = Model::RowType;
using Record = ComVantorel_FerloRuleMatchRecord;
using platform::Value;

// A custom token holding what it captured, as the record's table reads it.
class Token final : public platform::Object, public ComVantorel_FerloRankToken {
public:
    Token(QString name, QString captured) : name_(std::move(name)), value_(std::move(captured)) {}
    QString className() const override { return QStringLiteral("Token"); }
    QString name() const override { return name_; }
    platform::Value objectValue() const override { return value_; }
    void setObjectValue(const platform::Value& value) override { value_ = value; }
    // Only the capture is emptied; the name stays, as the token is still the same one.
    void resetMatchState() override { value_ = platform::Value(); }

private:
    QString name_;
    platform::Value value_;
};

// Display names as a translation might give them: "Contents" is not what the
// text row is called here, so nothing may look the row up by that name.
QString displayName(const Value& field)
{
    // A string field is an attribute key. A key not in the table comes back unchanged, so a row
    // the model should have left out, such as "shellScript", would still appear under a readable
    // name in a failed comparison.
    if (field.isString()) {
        static const QMap<QString, QString> names{{QStringLiteral("textContent"), QStringLiteral("Inhalt")},
                                                  {QStringLiteral("displayName"), QStringLiteral("Name")},
                                                  {QStringLiteral("size"), QStringLiteral("Size")},
                                                  {QStringLiteral("kind"), QStringLiteral("Kind")}};
        return names.value(field.toString(), field.toString());
    }
    if (const auto token = field.as<Token>())
        return token->name();
    // A field that is neither a string nor a Token gets an empty name.
    return QString();
}

QString valueText(const Record& record, const Value& field)
{
    // The text is asked of the record and not of the token, so the custom rows show what
    // recordValuesForTokens stored: the token "Year" has to lead to "2024" by way of the record.
    if (const auto token = field.as<Token>())
        return record.valueForToken(field.toObject()).toString();
    return field.toString() + QStringLiteral("-value");
}

// A section header with the status image it carries.
PreviewRow header(const char* title, const QString& value = {},
           ComVantorel_FerloRuleRowPreviewModel::Mark mark = ComVantorel_FerloRuleRowPreviewModel::Mark::none)
{
    // The fourth member, which attribute() fills with the field's key, stays empty: a header
    // belongs to no field.
    return PreviewRow{RowType::header, QString::fromUtf8(title), value, {}, mark};
}

// Builds the row expected for a string field, repeating what displayName and valueText do with its
// key: attribute("Kind", "kind") expects the value "kind-value". The name is written out by the
// case, so a wrong lookup shows up as a difference.
PreviewRow attribute(const char* name, const char* key)
{
    return PreviewRow{RowType::attribute, QString::fromUtf8(name), QString::fromUtf8(key) + QStringLiteral("-value"),
               QString::fromUtf8(key)};
}

struct RecordCase {
    const char* name;
    // A function and not a finished record, so each test makes its own when it runs and none is
    // shared between cases.
    std::function<std::shared_ptr<Record>()> record;
    bool invalid;
    // Left empty, no "Path" header is expected; otherwise that header comes first and carries the
    // path as its value.
    QString path;
    QList<PreviewRow> rows;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecordCase. A failure then prints the case's name instead of the bytes of the struct.
void PrintTo(const RecordCase& recordCase, std::ostream* out)
{
    *out << recordCase.name;
}

std::shared_ptr<Record> makeRecord(bool match, bool evaluated, QStringList matched, QStringList failed,
                                   std::optional<QString> error = std::nullopt)
{
    auto record = std::make_shared<Record>();
    record->setMatch(match);
    record->setEvaluated(evaluated);
    // Keys go in as listed, which lets a case hand them over in another order than the rows it
    // expects: size before kind, against "Kind" before "Size".
    for (const QString& key : matched)
        record->addMatchedField(Value(key));
    for (const QString& key : failed)
        record->addFailedField(Value(key));
    record->setErrorString(std::move(error));
    return record;
}

// A record whose tokens captured "2024" and "Invoice", in that order.
std::shared_ptr<Record> withTokens(bool match)
{
    auto record = makeRecord(match, true, {QStringLiteral("displayName")}, {});
    // "Year" comes before "Kind" on purpose: sorted by name the two would change places, so the
    // expected rows tell capture order from sorting.
    record->recordValuesForTokens({std::make_shared<Token>(QStringLiteral("Year"), QStringLiteral("2024")),
                                   std::make_shared<Token>(QStringLiteral("Kind"), QStringLiteral("Invoice"))});
    return record;
}

class RuleRowPreviewModelTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RuleRowPreviewModelTest, RecordBecomesSections)
{
    const RecordCase& c = GetParam();
    Model model(displayName, valueText);
    // The flag and the path are set before load, so the rows compared are built with both in
    // place.
    model.setCriteriaIsInvalid(c.invalid);
    model.setMatchedPath(c.path);
    model.load(c.record());
    EXPECT_EQ(model.rows(), c.rows);
}

// Each case's name becomes part of its test's name, so names must be unique here and hold letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(
    Records, RuleRowPreviewModelTest,
    ::testing::Values(
        RecordCase{"MatchedSortedByDisplayName",
                   [] { return makeRecord(true, true, {QStringLiteral("size"), QStringLiteral("kind")}, {}); },
                   false,
                   {},
                   {header("Matched", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::success), attribute("Kind", "kind"), attribute("Size", "size")}},
        RecordCase{"NotEvaluatedHasNoMatchedHeader",
                   [] { return makeRecord(true, false, {QStringLiteral("size")}, {}); },
                   false,
                   {},
                   {attribute("Size", "size")}},
        RecordCase{"PathThenFailedWithoutScripts",
                   [] {
                       // The script key is listed first and still must leave no row; only "Name"
                       // is expected under the failed header.
                       return makeRecord(false, true, {},
                                         {QStringLiteral("shellScript"), QStringLiteral("displayName")});
                   },
                   false,
                   QStringLiteral("/f/a.txt"),
                   {header("Path", QStringLiteral("/f/a.txt")), header("Not Matched", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::failure),
                    attribute("Name", "displayName")}},
        RecordCase{"ErrorWithDetailsBetweenSections",
                   [] {
                       // A record that does not match can still hold matched fields. Both groups
                       // show, with the error between them.
                       return makeRecord(false, true, {QStringLiteral("kind")}, {QStringLiteral("size")},
                                         QStringLiteral("Error executing shell script: timed out"));
                   },
                   false,
                   {},
                   {header("Matched", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::success), attribute("Kind", "kind"), header("Error", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::error),
                    PreviewRow{RowType::error, QStringLiteral("Details"),
                        QStringLiteral("Error executing shell script: timed out"), {}},
                    header("Not Matched", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::failure), attribute("Size", "size")}},
        RecordCase{"MatchingRecordHidesFailedFields",
                   [] { return makeRecord(true, true, {QStringLiteral("kind")}, {QStringLiteral("size")}); },
                   false,
                   {},
                   {header("Matched", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::success), attribute("Kind", "kind")}},
        RecordCase{"InvalidConditionHasNoHeaders",
                   [] { return makeRecord(false, true, {QStringLiteral("kind")}, {QStringLiteral("size")}); },
                   true,
                   {},
                   {attribute("Kind", "kind"), attribute("Size", "size")}},
        RecordCase{"CustomAttributesInCaptureOrder",
                   [] { return withTokens(true); },
                   false,
                   {},
                   {header("Matched", {}, ComVantorel_FerloRuleRowPreviewModel::Mark::success), attribute("Name", "displayName"), header("Custom Attributes"),
                    PreviewRow{RowType::customAttribute, QStringLiteral("Year"), QStringLiteral("2024"), {}},
                    PreviewRow{RowType::customAttribute, QStringLiteral("Kind"), QStringLiteral("Invoice"), {}}}},
        RecordCase{"InvalidConditionHasNoCustomAttributes",
                   [] { return withTokens(false); },
                   true,
                   {},
                   {attribute("Name", "displayName")}},
        RecordCase{"NothingToShow", [] { return makeRecord(false, false, {}, {}); }, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleRowPreviewModelUpdates, EqualFieldSetsStillShowTheNewValuesAndError)
{
    // The text depends on the record's match state, so a value kept from the first load would end
    // in "(old)".
    Model model(displayName, [](const Record& record, const Value& field) {
        return field.toString() + (record.doesMatch() ? QStringLiteral(" (new)") : QStringLiteral(" (old)"));
    });
    model.load(makeRecord(false, true, {}, {QStringLiteral("size")}, QStringLiteral("timed out")));
    // The failed field is the same as before, but the match state is turned round and the error is
    // gone. A model that compared only the field keys would see no change and keep the old rows.
    model.load(makeRecord(true, true, {}, {QStringLiteral("size")}));
    for (const PreviewRow& row : model.rows()) {
        EXPECT_NE(row.type, RowType::error);
        EXPECT_FALSE(row.value.endsWith(QStringLiteral("(old)"))) << row.attribute.toStdString();
    }
}

TEST(RuleRowPreviewModelUpdates, TextRowIsFoundByKeyWhateverItsName)
{
    Model model(displayName, valueText);
    const quint64 number = model.load(makeRecord(true, true, {QStringLiteral("textContent")}, {}));
    // Row 0 is the "Matched" header, which puts the only field at row 1. The check is an ASSERT
    // because the lines below index that row.
    ASSERT_EQ(model.textContentRow(), 1);
    EXPECT_EQ(model.rows()[1].attribute, QStringLiteral("Inhalt"));
    // The number returned by load says which record the value belongs to, and the key finds the
    // row although it is titled "Inhalt".
    EXPECT_TRUE(model.updateValue(number, Model::textContentKey, QStringLiteral("hello")));
    EXPECT_EQ(model.rows()[1].value, QStringLiteral("hello"));
}

TEST(RuleRowPreviewModelUpdates, LateValueOfAnEarlierRecordIsDropped)
{
    Model model(displayName, valueText);
    const quint64 first = model.load(makeRecord(true, true, {QStringLiteral("size")}, {}));
    const quint64 second = model.load(makeRecord(true, true, {QStringLiteral("size")}, {}));
    // The key does exist in the rows now shown; the outdated number alone makes the model refuse,
    // and the row keeps "size-value".
    EXPECT_FALSE(model.updateValue(first, QStringLiteral("size"), QStringLiteral("1 KB")));
    EXPECT_EQ(model.rows()[1].value, QStringLiteral("size-value"));
    EXPECT_TRUE(model.updateValue(second, QStringLiteral("size"), QStringLiteral("2 KB")));
    EXPECT_EQ(model.rows()[1].value, QStringLiteral("2 KB"));
    // A header or a row of another key never takes the value.
    EXPECT_FALSE(model.updateValue(second, QStringLiteral("kind"), QStringLiteral("x")));
}

} // namespace
