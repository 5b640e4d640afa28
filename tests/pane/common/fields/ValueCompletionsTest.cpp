// The words a condition's value field completes: the values of the folder's
// items for the row's attribute, read off the main thread in batches (the
// first ones at once), the words of the loaded rules, and the tags known.
#include "pane/common/fields/ValueCompletions.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>

#include <gtest/gtest.h>

namespace fieldstest {
namespace {

using Words = ComVantorel_FerloValueCompletions;

class ValueCompletionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        release.release(1000);
        pool.waitForDone();
    }

    void makeFiles(const QStringList& names)
    {
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Holds the pool's only thread until release, so that a reading waits.
    void holdPool()
    {
        pool.setMaxThreadCount(1);
        pool.start([this] { release.acquire(); });
    }

    QTemporaryDir dir;
    QThreadPool pool;
    QSemaphore release;
};

TEST_F(ValueCompletionsTest, TheFoldersValuesAndTheRulesWordsComeInOneListAndTagsOnlyForTags)
{
    makeFiles({QStringLiteral("Invoice March.pdf"), QStringLiteral("inventory.ods"), QStringLiteral("Report.txt")});
    Words words(dir.path(), {QStringLiteral("Invitation"), QStringLiteral("report")}, {QStringLiteral("Invest")});
    words.setThreadPool(&pool);
    QStringList last;
    words.completions(QStringLiteral("name"), QStringLiteral("inv"), [&](const QStringList& found) { last = found; });
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return words.isRead(QStringLiteral("name")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(last, (QStringList{"inventory.ods", "Invitation", "Invoice", "Invoice March.pdf"}))
        << "the folder's values and the rules' words in reading order";
    EXPECT_FALSE(last.contains(QStringLiteral("Invest"))) << "tags only for the tags attribute";

    QStringList tags;
    words.completions(QStringLiteral("tags"), QStringLiteral("inv"), [&](const QStringList& found) { tags = found; });
    EXPECT_TRUE(tags.contains(QStringLiteral("Invest")));

    // What the user entered joins the words.
    words.addWords(QStringLiteral("Inverness, \"Invalid entry\""));
    QStringList entered;
    words.completions(QString(), QStringLiteral("inv"), [&](const QStringList& found) { entered = found; });
    EXPECT_TRUE(entered.contains(QStringLiteral("Inverness")));
    EXPECT_TRUE(entered.contains(QStringLiteral("Invalid entry")));
}

// Completions read as a sorted list does: numbers by their value, case and
// accents only breaking ties, the folder's values (sorted batch by batch
// off the main thread) merged with the rules' words and the tags.
TEST_F(ValueCompletionsTest, CompletionsComeInTheOrderAPersonReadsThem)
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("file-%1.%2").arg((i * 7919) % 300 * 67).arg(i % 2 ? "log" : "txt"));
    names.append(QStringLiteral("File-199.csv"));
    makeFiles(names);
    Words words(dir.path(), {QStringLiteral("file-1990"), QStringLiteral("file-2")}, {QStringLiteral("file-19")});
    words.setThreadPool(&pool);
    QStringList last;
    words.completions(QStringLiteral("name"), QStringLiteral("FILE-1"), [&](const QStringList& found) { last = found; });
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return words.isRead(QStringLiteral("name")); }));
    ASSERT_GT(last.size(), 20);
    const auto number = [](const QString& text) { return text.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt(); };
    for (qsizetype i = 1; i < last.size(); ++i)
        EXPECT_LE(number(last.at(i - 1)), number(last.at(i))) << last.at(i - 1).toStdString() << " before "
                                                             << last.at(i).toStdString();
    EXPECT_TRUE(last.at(0).startsWith(QStringLiteral("file-134."))) << last.at(0).toStdString();
    EXPECT_EQ(last.at(1), QStringLiteral("File-199.csv"));
    EXPECT_TRUE(last.contains(QStringLiteral("file-1990")));
    EXPECT_FALSE(last.contains(QStringLiteral("file-2")));
    EXPECT_FALSE(last.contains(QStringLiteral("file-19"))) << "tags only for the tags attribute";

    Words plain(QString(), {QStringLiteral("zebra"), QStringLiteral("Éclair"), QStringLiteral("apple10"),
                            QStringLiteral("eclipse"), QStringLiteral("Apple2"), QStringLiteral("apple")},
                {});
    QStringList all;
    plain.completions(QString(), QString(), [&](const QStringList& found) { all = found; });
    EXPECT_EQ(all, (QStringList{"apple", "Apple2", "apple10", "Éclair", "eclipse", "zebra"}));
    plain.addWords(QStringLiteral("Apple3 ecole"));
    plain.completions(QString(), QStringLiteral("app"), [&](const QStringList& found) { all = found; });
    EXPECT_EQ(all, (QStringList{"apple", "Apple2", "Apple3", "apple10"}));
}

// A large folder: the question is answered at once with what is known, the
// reading does not hold the main thread, the first small batch comes before
// the rest, and every answer after it holds more.
TEST_F(ValueCompletionsTest, ALargeFolderIsReadOffTheMainThreadInBatchesTheFirstSmall)
{
    QStringList names;
    for (int i = 0; i < 1500; ++i)
        names.append(QStringLiteral("Item %1.txt").arg(i, 4, 10, QLatin1Char('0')));
    makeFiles(names);
    holdPool();
    Words words(dir.path(), {QStringLiteral("Itinerary")}, {});
    words.setThreadPool(&pool);
    QList<qsizetype> sizes;
    words.completions(QStringLiteral("name"), QStringLiteral("it"),
                      [&](const QStringList& found) { sizes.append(found.size()); });
    EXPECT_EQ(sizes, QList<qsizetype>{1}) << "answered at once with the rules' words";
    EXPECT_FALSE(words.isRead(QStringLiteral("name")));
    release.release();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return words.isRead(QStringLiteral("name")); }));
    ASSERT_GE(sizes.size(), 3) << "a first batch, more batches, the end";
    EXPECT_LE(sizes.at(1), 1 + 2 * Words::firstBatch) << "the first batch is small";
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    // Each name once, and its words: "Item" once, each number once.
    EXPECT_EQ(words.folderValues(QStringLiteral("name")).size(), 1500 + 1 + 1500);
}

// The sheet ended while a reading ran: the reading stops, and what it still
// sends is dropped.
TEST_F(ValueCompletionsTest, BatchesOfAReadingWhoseSheetEndedAreDropped)
{
    makeFiles({QStringLiteral("Alpha.txt"), QStringLiteral("Alps.txt")});
    holdPool();
    int answers = 0;
    {
        Words words(dir.path(), {}, {});
        words.setThreadPool(&pool);
        words.completions(QStringLiteral("name"), QStringLiteral("al"), [&](const QStringList&) { ++answers; });
    }
    release.release();
    pool.waitForDone();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1) << "only the first, made at once";
}

TEST_F(ValueCompletionsTest, AFolderThatCannotBeReadOffersTheRulesWordsOnly)
{
    Words words(dir.filePath(QStringLiteral("gone")), {QStringLiteral("Alpha")}, {});
    words.setThreadPool(&pool);
    QStringList last;
    words.completions(QStringLiteral("name"), QStringLiteral("a"), [&](const QStringList& found) { last = found; });
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return words.isRead(QStringLiteral("name")); }));
    EXPECT_EQ(last, QStringList{"Alpha"});
}

} // namespace
} // namespace fieldstest
