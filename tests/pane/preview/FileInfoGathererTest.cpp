// The rows one load gathers, run on the test's thread over real files:
// which attributes are listed and how the chosen rule's verdict tints them,
// the custom attributes and their header, and the copies the loading
// thread works on.

#include "FileInfoTestSupport.h"

#include "model/files/FileSizeProxy.h"
#include "pane/preview/FileInfoGatherer.h"
#include "platform/core/FerloException.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace fileinfotest;
using Tint = ComVantorel_FerloFileInfoTint;

namespace {

struct Gathered {
    ComVantorel_FerloFileInfoRows rows;
    int headerRow = -1;
    int batches = 0;
    bool done = false;

    const ComVantorel_FerloFileInfoRow* row(const QString& attribute) const
    {
        for (const ComVantorel_FerloFileInfoRow& row : rows)
            if (row.attribute == attribute)
                return &row;
        return nullptr;
    }
};

Gathered gather(const std::shared_ptr<ComVantorel_FerloFileData>& file, const std::shared_ptr<Record>& record,
                Loader::Source from = source())
{
    Gathered gathered;
    Loader::Delivery delivery;
    delivery.batch = [&gathered](const ComVantorel_FerloFileInfoBatch& batch) {
        if (batch.customHeaderOffset)
            gathered.headerRow = int(gathered.rows.size()) + *batch.customHeaderOffset;
        gathered.rows.append(batch.rows);
        ++gathered.batches;
    };
    delivery.lateValue = [](const ComVantorel_FerloFileInfoLateValue&) {};
    delivery.done = [&gathered](quint64) { gathered.done = true; };
    ComVantorel_FerloFileInfoGatherer(std::move(from), file, record, 1, std::make_shared<std::atomic_bool>(false),
                                      std::move(delivery))
        .run();
    return gathered;
}

struct TintCase {
    const char* what;
    Verdict verdict;
    QHash<QString, Tint> tints; // listed attributes and their tints
    QStringList absent;
};

} // namespace

// Each verdict of the chosen rule tints the attributes it tested; an empty
// attribute shows only when the rule tested it, failed ones included (an
// empty comment may be exactly why a rule failed).
TEST(FileInfoGathererTest, ListsAndTintsTheAttributesTheRuleTested)
{
    FileFixture fixture;
    for (const char* key : {"name", "extension", "finderComment", "labelColor", "tags", "sizeObject"})
        ASSERT_TRUE(ComVantorel_FerloFileData::hasAttributeKey(QString::fromUtf8(key))) << key;
    const auto rule = std::make_shared<FakeRule>();
    const QList<TintCase> cases = {
        {"matched", {true, true, {"name", "extension"}, {}, {}},
         {{"name", Tint::Matched}, {"extension", Tint::Matched}, {"sizeObject", Tint::None}},
         {"finderComment", "labelColor", "tags"}},
        {"failed on an empty comment", {true, false, {"name"}, {"finderComment"}, {}},
         {{"name", Tint::Matched}, {"finderComment", Tint::Failed}, {"extension", Tint::None}},
         {"labelColor", "tags"}},
        {"error on the tags", {true, false, {}, {"tags"}, QStringLiteral("Could not read the tags")},
         {{"tags", Tint::Error}, {"name", Tint::None}},
         {"finderComment"}},
        {"not evaluated", {false, false, {}, {}, {}},
         {{"name", Tint::None}, {"extension", Tint::None}, {"sizeObject", Tint::None}},
         {"finderComment", "labelColor", "tags"}},
    };
    for (const TintCase& test : cases) {
        SCOPED_TRACE(test.what);
        const Gathered gathered = gather(fixture.file, record(rule, fixture.file, test.verdict));
        EXPECT_TRUE(gathered.done);
        for (auto it = test.tints.begin(); it != test.tints.end(); ++it) {
            const ComVantorel_FerloFileInfoRow* row = gathered.row(it.key());
            ASSERT_TRUE(row) << it.key().toStdString();
            EXPECT_EQ(int(row->tint), int(it.value())) << it.key().toStdString();
        }
        for (const QString& key : test.absent)
            EXPECT_FALSE(gathered.row(key)) << key.toStdString();
    }
}

// Values read as the user reads them, built-in attributes after the
// vocabulary, and rows handed over in batches of fifteen.
TEST(FileInfoGathererTest, ShowsValuesAndHandsRowsOverInBatches)
{
    FileFixture fixture;
    const auto rule = std::make_shared<FakeRule>();
    const Gathered gathered = gather(fixture.file, record(rule, fixture.file, {true, true, {"name"}, {}, {}}));
    ASSERT_TRUE(gathered.row("name"));
    EXPECT_EQ(gathered.row("name")->displayValue, QStringLiteral("invoice 2026.pdf"));
    EXPECT_EQ(gathered.row("name")->displayAttribute, QStringLiteral("Name"));
    EXPECT_EQ(gathered.row("extension")->displayValue, QStringLiteral("pdf"));
    // The vocabulary first (name, extension, size), then the prefixed attributes.
    ASSERT_GT(gathered.rows.size(), 3);
    EXPECT_EQ(gathered.rows.at(2).attribute, QStringLiteral("sizeObject"));
    EXPECT_EQ(gathered.rows.at(2).displayValue, ComVantorel_FerloFileSizeProxy::calculatingText()); // comes later
    EXPECT_TRUE(gathered.rows.at(3).attribute.startsWith(QStringLiteral("ferlo")))
        << gathered.rows.at(3).attribute.toStdString();
    EXPECT_EQ(gathered.batches, int((gathered.rows.size() + Loader::batchSize - 1) / Loader::batchSize));
    QSet<int> ids;
    for (const ComVantorel_FerloFileInfoRow& row : gathered.rows)
        ids.insert(row.id);
    EXPECT_EQ(ids.size(), gathered.rows.size()); // late values find their row by it
}

// An attribute that cannot be read is left out, even a tested one; the
// attributes after it still show.
TEST(FileInfoGathererTest, LeavesOutAnAttributeThatCannotBeRead)
{
    FileFixture fixture;
    Loader::Source failing = source();
    const auto read = failing.value;
    failing.value = [read](ComVantorel_FerloFileData& file, const QString& key) {
        if (key == QStringLiteral("extension"))
            throw platform::FerloException(ComVantorel_FerloFileData::ruleEvaluationException, QStringLiteral("gone"));
        return read(file, key);
    };
    const auto rule = std::make_shared<FakeRule>();
    const Gathered gathered
        = gather(fixture.file, record(rule, fixture.file, {true, false, {"name"}, {"extension"}, {}}), failing);
    EXPECT_TRUE(gathered.done);
    EXPECT_FALSE(gathered.row("extension"));
    ASSERT_TRUE(gathered.row("name"));
    EXPECT_TRUE(gathered.row("sizeObject"));
}

// The custom tokens' values follow under one header, sorted by name, and
// the header's place travels with the batch that holds it.
TEST(FileInfoGathererTest, ListsCapturedTokensUnderOneHeader)
{
    FileFixture fixture;
    const auto rule = std::make_shared<FakeRule>();
    auto year = std::make_shared<FakeToken>(QStringLiteral("year"));
    auto client = std::make_shared<FakeToken>(QStringLiteral("Client"));
    auto unset = std::make_shared<FakeToken>(QStringLiteral("unused"));
    year->capture(QStringLiteral("2026"), std::nullopt);
    client->capture(QStringLiteral("Acme"), std::nullopt);
    const auto matched = record(rule, fixture.file, {true, true, {"name"}, {}, {}});
    matched->recordValuesForTokens({year, unset, client});

    const Gathered gathered = gather(fixture.file, matched);
    ASSERT_GE(gathered.headerRow, 0);
    ASSERT_EQ(gathered.rows.size(), gathered.headerRow + 3);
    EXPECT_TRUE(gathered.rows.at(gathered.headerRow).isHeader());
    EXPECT_EQ(gathered.rows.at(gathered.headerRow).displayAttribute, QStringLiteral("Custom Attributes"));
    EXPECT_EQ(gathered.rows.at(gathered.headerRow + 1).displayAttribute, QStringLiteral("Client"));
    EXPECT_EQ(gathered.rows.at(gathered.headerRow + 1).displayValue, QStringLiteral("Acme"));
    EXPECT_EQ(gathered.rows.at(gathered.headerRow + 2).displayValue, QStringLiteral("2026"));

    EXPECT_EQ(gather(fixture.file, record(rule, fixture.file, {})).headerRow, -1);
}

// The loading thread reads its own copies: what the main thread writes
// into the file's record or execution context afterwards (the preview sets
// "Current Rule" before each rule) never reaches it, nor the other way.
TEST(FileInfoGathererTest, TheBackgroundCopyOwnsItsRecordAndContext)
{
    FileFixture fixture;
    platform::Dictionary record;
    record.setValue(ComVantorel_FerloFileData::RecordKeys::lastErrorMessage, QStringLiteral("old"));
    platform::Dictionary context;
    context.setValue(ComVantorel_FerloFileData::ContextKeys::previewMode, true);
    fixture.file->setFerloAttributes(record);
    fixture.file->setExecutionContext(context);

    const std::shared_ptr<ComVantorel_FerloFileData> copy = Loader::backgroundCopy(*fixture.file);
    ASSERT_TRUE(copy->ferloAttributes() && copy->executionContext());
    EXPECT_EQ(copy->path(), fixture.file->path());
    EXPECT_TRUE(copy->executionContext()->value(ComVantorel_FerloFileData::ContextKeys::previewMode).toBool());
    EXPECT_NE(copy->executionContext()->identity(), context.identity());
    EXPECT_NE(copy->ferloAttributes()->identity(), record.identity());

    context.setValue(ComVantorel_FerloFileData::ContextKeys::currentRule, QStringLiteral("another rule"));
    record.setValue(ComVantorel_FerloFileData::RecordKeys::lastErrorMessage, QStringLiteral("new"));
    EXPECT_TRUE(copy->executionContext()->value(ComVantorel_FerloFileData::ContextKeys::currentRule).isNull());
    EXPECT_EQ(copy->ferloAttributes()->value(ComVantorel_FerloFileData::RecordKeys::lastErrorMessage).toString(),
              QStringLiteral("old"));
    copy->executionContext()->setValue(ComVantorel_FerloFileData::ContextKeys::isDirty, true);
    EXPECT_TRUE(context.value(ComVantorel_FerloFileData::ContextKeys::isDirty).isNull());
}
