// The attribute proxies: size, content type, text content and current date.

#include "FileTreeFixture.h"

#include "model/files/Common.h"
#include "model/files/CurrentDateProxy.h"
#include "model/files/FileContentTypeProxy.h"
#include "model/files/FileData.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/IdentifiedRule.h"
#include "model/files/NumberProxy.h"
#include "model/files/RankTest.h"
#include "model/files/RecurrenceMatching.h"
#include "model/files/String.h"
#include "model/files/StringMatching.h"
#include "model/files/TextContentCache.h"
#include "model/files/TextContentProxy.h"
#include "model/files/TextExtraction.h"
#include "pemmet/Measurement.h"
#include "pemmet/PathSet.h"
#include "pemmet/Task.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Unit.h"
#include "platform/core/FerloException.h"
#include "platform/core/PropertyList.h"
#include "platform/system/Bundle.h"
#include "tests/platform/metadata/fixtures/MediaFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <future>

using FileData = ComVantorel_FerloFileData;
using SizeProxy = ComVantorel_FerloFileSizeProxy;
using TextProxy = ComVantorel_FerloTextContentProxy;
using platform::Date;
using platform::Dictionary;
using platform::Value;

namespace {

// The rule in "Current Rule", for the value cache of the change test.
class TestRule final : public platform::Object, public ComVantorel_FerloIdentifiedRule {
public:
    QString className() const override { return QStringLiteral("TestRule"); }
    // The identifier is constant, so file data made at different moments of a test all see the
    // same rule.
    QString identifierString() const override { return QStringLiteral("6B1C2F7E-3C57-4C2A-9E0B-2D1C5C1F0A11"); }
};

// A recurrence every day at a time of day (seconds after midnight, UTC).
class DailyAt final : public platform::Object, public ComVantorel_FerloRecurrenceMatching {
public:
    explicit DailyAt(double secondOfDay) : secondOfDay_(secondOfDay) {}
    QString className() const override { return QStringLiteral("DailyAt"); }
    // Reports the signed distance in seconds from the date's time of day to the recurrence:
    // positive before it, negative after it. With 9:00 (32400), a date at 8:59:00 (32340) gives 60
    // and one at 9:04:59 (32699) gives -299.
    bool matchesDate(Date date, double* timeDifference) const override
    {
        // Rounding down, rather than towards zero, keeps the time of day between 0 and 86400 for
        // dates before 1970 too.
        const double unix = date.toUnixTime();
        *timeDifference = secondOfDay_ - (unix - 86400.0 * std::floor(unix / 86400.0));
        // A day always has such a time, so the answer is always true. How near the date must be is
        // left to the caller, which reads the difference.
        return true;
    }

private:
    double secondOfDay_;
};

// A pattern that matches texts holding a fixed word.
class HoldsWord final : public platform::Object, public ComVantorel_FerloStringMatching {
public:
    explicit HoldsWord(QString word) : word_(std::move(word)) {}
    QString className() const override { return QStringLiteral("HoldsWord"); }
    bool matchesString(const QString& string, bool isContent) const override
    {
        // The content flag is part of the test: a caller that passes the right text without
        // marking it as content gets no match. The search itself respects case, unlike the proxy's
        // own text search.
        return isContent && string.contains(word_);
    }

private:
    QString word_;
};

// Gives each test a file tree, an execution context and helpers to make file data over it. The
// tests rely on copies of a Dictionary sharing their contents: a value set in the context later is
// seen by file data made earlier, and what file data writes there can be read back here.
class AttributeProxiesTest : public FileTreeFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the context below needs the root of the tree it
        // sets up.
        FileTreeFixture::SetUp();
        triggerPaths = std::make_shared<ComVantorel_PemmetPathSet>();
        context = Dictionary{{FileData::ContextKeys::watchedDirectory, tree.root},
                             {FileData::ContextKeys::processTime, processTime},
                             {FileData::ContextKeys::triggerPaths, Value(triggerPaths)}};
    }

    // Makes new file data on every call, so nothing kept on an earlier one can answer. The context
    // is common to all; the record is a fresh one unless the caller passes its own to carry values
    // from one file data to the next.
    std::shared_ptr<FileData> file(const QString& path, Dictionary record = Dictionary())
    {
        auto data = FileData::fileDataWithPath(path);
        data->setExecutionContext(context);
        data->setFerloAttributes(record);
        return data;
    }

    // A shell script standing in for the text tool.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = base + QLatin1Char('/') + name;
        // The checks here are EXPECT because the ASSERT macros return without a value and so
        // cannot stand in a function that returns a path.
        EXPECT_TRUE(writeFile(path, "#!/bin/sh\n" + body));
        // A newly written file is not executable, and the tool is started by its path, so the
        // owner needs the execute bit.
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    }

    // Runs the call and hands back the exception it raised, so that the caller can go on to check
    // the reason. If nothing is raised, the test is marked as failed and an exception with an
    // empty name comes back. Exceptions of other types are not caught here.
    template <typename Call>
    platform::FerloException expectRaises(const QString& name, Call call)
    {
        try {
            call();
            ADD_FAILURE() << "no exception, expected " << name.toStdString();
        } catch (const platform::FerloException& e) {
            EXPECT_EQ(e.name(), name) << e.reason().toStdString();
            return e;
        }
        return platform::FerloException(QString(), QString());
    }

    // The index picks the unit from the list of data capacity units; the cases below use 0 for
    // bytes and 1 for kilobytes.
    static std::shared_ptr<ComVantorel_PemmetMeasurement> bytes(double amount, int unitIndex = 0)
    {
        return std::make_shared<ComVantorel_PemmetMeasurement>(
            amount, ComVantorel_PemmetUnit::dataCapacityUnits().at(std::size_t(unitIndex)));
    }

    // A fixed moment takes the place of the clock, so results do not depend on when the tests run.
    // The date test replaces it in the context.
    Date processTime = Date(700000000.0);
    std::shared_ptr<ComVantorel_PemmetPathSet> triggerPaths;
    Dictionary context;
};

// The tree's folder holds child.txt (5 bytes), nested/deep.txt (4) and the hidden .secret (3).
constexpr quint64 folderVisible = 9;
// The 9 visible bytes plus the 3 of .secret, which count only once the file data is told to size
// invisible files.
constexpr quint64 folderWithHidden = 12;

} // namespace

// ---------------------------------------------------------------- size

TEST_F(AttributeProxiesTest, sizeComparesAgainstNumbersAndMeasurements)
{
    struct Case {
        const char* what;
        Value amount;
        // The sign of the size against the amount: -1 when the folder is smaller, 0 when equal, 1
        // when larger. For 9 bytes against 100 that is -1.
        int expected;
    };
    // Several amounts guard a conversion. Cut to a whole number, 9.5 would become 9 and compare as
    // equal; turned into an unsigned limit, -5 would become huge and the folder would seem
    // smaller. The kilobyte is the decimal one, so 0.009 of it is the same 9 bytes.
    const Case cases[] = {
        {"a larger number", Value(100), -1},
        {"the same number", Value(int(folderVisible)), 0},
        {"a smaller number", Value(3), 1},
        {"a negative amount", Value(-5), 1},
        {"a fraction above", Value(9.5), -1},
        {"a wrapped number", Value(ComVantorel_FerloNumberProxy::ferloNumberWithNumber(Value(9))), 0},
        {"a measurement in bytes", Value(bytes(9)), 0},
        {"a measurement in kilobytes", Value(bytes(0.009, 1)), 0},
        {"a larger measurement", Value(bytes(1, 1)), -1},
        {"something that is no amount compares with no limit", Value(QStringLiteral("words")), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New file data for each case means that no size kept by an earlier case can answer. The
        // temporary lives to the end of the statement, which is long enough for the proxy's weak
        // link.
        EXPECT_EQ(file(tree.folder)->sizeObject()->compare(c.amount), c.expected);
    }
    // A proxy links to its file data weakly: the caller keeps the file data.
    const auto data = file(tree.folder);
    const auto proxy = data->sizeObject();
    EXPECT_TRUE(proxy->isEqual(*bytes(9)));
    EXPECT_FALSE(proxy->isEqual(*bytes(10)));
    EXPECT_TRUE(proxy->isEqual(*proxy));

    auto hidden = file(tree.folder);
    // The option is set before the first measurement, since a size already kept for the visible
    // files would be 9 rather than 12.
    hidden->setSizesInvisibleFiles(true);
    EXPECT_EQ(hidden->sizeObject()->compare(Value(int(folderWithHidden))), 0);
    // The plain file holds "hello world" and a line end: 11 + 1 = 12 bytes.
    EXPECT_EQ(file(tree.plain)->sizeObject()->compare(Value(12)), 0);
}

TEST_F(AttributeProxiesTest, sizeIsMeasuredOnlyToTheLimitAndKeptOnlyWhenComplete)
{
    const auto data = file(tree.folder);
    const auto proxy = data->sizeObject();
    EXPECT_EQ(data->sizeObject(), proxy); // one proxy per file data
    // A copy is the same object, so it shares the kept size and any measurer that was set.
    EXPECT_EQ(proxy->copy(), proxy);

    int measures = 0;
    // Counts the calls and passes every argument on to the real manager, so the results are those
    // of a normal measurement.
    proxy->setSizeMeasurer([&](const QString& path, quint64 limit, bool hidden, platform::Error* error) {
        ++measures;
        return pemmetThreadSafeManager().pemmetSizeOfContentsAtPath(path, limit, hidden, error);
    });
    // With a limit of 2 the walk can stop as soon as it has passed it. What it has counted by then
    // is enough to answer "larger", but not to state the size.
    EXPECT_EQ(proxy->compare(Value(2)), 1);
    EXPECT_FALSE(proxy->cachedSize()) << "a lower bound is not the size";
    // The limit of 100 is not reached, so the walk covers the whole folder and its 9 bytes can be
    // kept.
    EXPECT_EQ(proxy->compare(Value(100)), -1);
    EXPECT_EQ(proxy->cachedSize(), folderVisible);
    EXPECT_EQ(proxy->compare(Value(9)), 0);
    // Three comparisons, two measurements: the one against 2 left nothing to reuse, the one
    // against 100 did, and the one against 9 used it.
    EXPECT_EQ(measures, 2) << "a kept size is not measured again";

    // The folder is a trigger path on every comparison; a file is none.
    EXPECT_TRUE(triggerPaths->depthForPath(tree.folder));
    // The same folder was compared three times and still makes one entry.
    EXPECT_EQ(triggerPaths->count(), 1);
    EXPECT_EQ(file(tree.plain)->sizeObject()->compare(Value(1)), 1);
    EXPECT_EQ(triggerPaths->count(), 1);
}

TEST_F(AttributeProxiesTest, aSizeMeasuredWithAnUnreadablePartIsNeverKept)
{
    const auto data = file(tree.folder);
    const auto proxy = data->sizeObject();
    int measures = 0;
    // The walk reads child.txt, then cannot open nested/ (as root no folder
    // is unreadable by its permissions, so the fault is injected).
    proxy->setSizeMeasurer([&](const QString&, quint64, bool, platform::Error* error) -> std::optional<quint64> {
        // The measurer returns 5 bytes and an error together. The error has to win, or the partial
        // sum would pass for the size of the folder.
        ++measures;
        *error = platform::posixError(EACCES, tree.nested);
        return 5;
    });
    // The second attempt shows that neither the partial size nor the failure is remembered: it
    // raises again, after a measurement of its own.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const platform::FerloException e
            = expectRaises(SizeProxy::calculationErrorException, [&] { proxy->compare(Value(100)); });
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("Could not calculate size of ") + tree.folder))
            << e.reason().toStdString();
        EXPECT_FALSE(proxy->cachedSize());
    }
    EXPECT_EQ(measures, 2);
    // The change test raises as the comparison does, while the display turns the same failure into
    // a text and does not raise.
    expectRaises(SizeProxy::calculationErrorException, [&] { proxy->ferloDidChange(); });
    EXPECT_EQ(proxy->ferloDisplayValue(), SizeProxy::errorText());

    // Once the folder reads again, the whole size is measured and kept.
    proxy->setSizeMeasurer(nullptr);
    // The null measurer has put the proxy back on its own measurement, and the same proxy recovers
    // without being made anew.
    EXPECT_EQ(proxy->compare(Value(100)), -1);
    EXPECT_EQ(proxy->cachedSize(), folderVisible);
    EXPECT_EQ(proxy->ferloDisplayValue(), SizeProxy::formattedSize(folderVisible));
}

TEST_F(AttributeProxiesTest, sizeChangeIsJudgedAgainstWhatTheRuleSawFirst)
{
    // All file data in this test share this record, so what one of them stores is there for the
    // next. It is const here, yet gains entries through the copies that share its contents.
    const Dictionary record;
    context.setValue(FileData::ContextKeys::currentRule, Value(std::make_shared<TestRule>()));
    const auto first = file(tree.folder, record);
    // On the first look there is no earlier value, which counts as unchanged. The size of 9 is
    // stored for later, and the context is marked dirty because the record now holds something
    // new.
    EXPECT_FALSE(first->sizeObject()->ferloDidChange());
    EXPECT_TRUE(context.value(FileData::ContextKeys::isDirty).toBool());
    EXPECT_FALSE(file(tree.folder, record)->sizeObject()->ferloDidChange());

    ASSERT_TRUE(FileTree::writeFile(tree.child, "a longer child"));
    // The new child has 14 bytes, and with the 4 of nested/deep.txt the folder comes to 18, which
    // differs from the stored 9.
    EXPECT_TRUE(file(tree.folder, record)->sizeObject()->ferloDidChange());
    const Dictionary updated = record.value(FileData::RecordKeys::updatedCachedValues).toDictionary();
    EXPECT_EQ(updated.value(QStringLiteral("size")).toInteger(), 18);
    // The new size goes to the updated values and the current cache keeps 9, so the change is
    // judged against the old value and not against one stored midway.
    EXPECT_EQ(first->currentValueCache()->value(QStringLiteral("size")).toInteger(), qint64(folderVisible));
}

TEST_F(AttributeProxiesTest, sizeRanksAmongTheSiblings)
{
    // The PDF is the largest of the siblings and the empty file the smallest. A positive number
    // asks for the largest items, a negative one for the smallest, and zero takes in none.
    EXPECT_TRUE(file(tree.pdf)->sizeObject()->ferloIsInTheTop(Value(1)));
    EXPECT_FALSE(file(tree.plain)->sizeObject()->ferloIsInTheTop(Value(1)));
    EXPECT_FALSE(file(tree.pdf)->sizeObject()->ferloIsInTheTop(Value(0)));
    EXPECT_TRUE(file(tree.empty)->sizeObject()->ferloIsInTheTop(Value(-2)));
    EXPECT_FALSE(file(tree.pdf)->sizeObject()->ferloIsInTheTop(Value(-2)));

    struct Case {
        quint64 rank, count;
        qint64 n;
        bool expected;
    };
    // Ranks start at 0 for the largest. From the bottom, -2 of 5 begins at rank 5 - 2 = 3, so 3
    // and 4 are in and 2 is out. A number beyond the count, such as -10, covers the whole list,
    // but an item that was not found stays out even then.
    const Case cases[] = {
        {0, 5, 2, true},   {1, 5, 2, true},   {2, 5, 2, false}, {3, 5, -2, true},
        {4, 5, -2, true},  {2, 5, -2, false}, {0, 5, -10, true}, {4, 5, 0, false},
        {FileData::notFound, 5, 10, false},   {FileData::notFound, 5, -10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComVantorel_FerloRankTest::isInTheTop(c.rank, c.count, c.n), c.expected)
            << c.rank << " of " << c.count << " in " << c.n;
}

TEST_F(AttributeProxiesTest, sizeDisplayIsInlineForTheWorkerAndInTheBackgroundForThePane)
{
    const auto workerData = file(tree.folder);
    // Without a completion block the size is measured within the call, and the call returns the
    // finished text.
    EXPECT_EQ(workerData->sizeObject()->ferloDisplayValue(), SizeProxy::formattedSize(folderVisible));

    const auto data = file(tree.folder);
    const auto pane = data->sizeObject();
    // The promise carries the text out of the callback to the test. It can be set once only: a
    // second call of the block would throw.
    std::promise<QString> finished;
    pane->setCalculationCompletionBlock([&](const QString& text) { finished.set_value(text); });
    EXPECT_EQ(pane->ferloDisplayValue(), SizeProxy::calculatingText());
    std::future<QString> text = finished.get_future();
    // The test thread blocks here and runs no event loop, so a result posted to this thread would
    // not arrive. The block has to be called from the background.
    EXPECT_EQ(text.get(), SizeProxy::formattedSize(folderVisible));
    // Checked as soon as the text arrives, so the proxy must let go of the block before calling
    // it, not afterwards.
    EXPECT_FALSE(pane->calculationCompletionBlock()) << "a callback is called once";
    EXPECT_EQ(pane->ferloDisplayValue(), SizeProxy::formattedSize(folderVisible));
}

// ---------------------------------------------------------------- content type

TEST_F(AttributeProxiesTest, typeTestsOverTheTree)
{
    const QString odt = tree.root + QStringLiteral("/letter.odt");
    // The copy has the same bytes as the zip, so only its name can make the two cases below
    // differ.
    ASSERT_TRUE(QFile::copy(tree.zip, odt));
    struct Case {
        const char* what;
        QString path;
        Value type;
        bool expected;
    };
    // Types match through their parents, so a PDF is also content, while a kind must match letter
    // for letter. A link is judged as itself and not as its target. An argument that is not text
    // gives false and raises nothing.
    const Case cases[] = {
        {"a PDF", tree.pdf, Value("com.adobe.pdf"), true},
        {"a PDF is content", tree.pdf, Value("public.content"), true},
        {"a PDF is no image", tree.pdf, Value("public.image"), false},
        {"a photo is an image", tree.jpeg, Value("public.image"), true},
        {"a zip is an archive", tree.zip, Value("public.archive"), true},
        {"a document stored as a zip is no archive", odt, Value("public.archive"), false},
        {"a folder", tree.folder, Value("public.folder"), true},
        {"a link is an alias", tree.link, Value("com.apple.alias-file"), true},
        {"a file is no alias", tree.plain, Value("com.apple.alias-file"), false},
        {"a kind, exactly", tree.folder, Value("ferlokind:Folder"), true},
        {"a kind in other letters", tree.folder, Value("ferlokind:folder"), false},
        {"an argument that is no text", tree.pdf, Value(42), false},
        {"a wrapped type", tree.pdf, Value(ComVantorel_FerloString::ferloStringWithString("com.adobe.pdf")), true},
        {"a missing item is no folder, without error", tree.root + QStringLiteral("/gone"), Value("public.folder"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(file(c.path)->typeObject()->isType(c.type), c.expected);
    }

    const auto missing = file(tree.root + QStringLiteral("/gone"));
    // For the missing item only the folder test above answers quietly; asking for an image type
    // needs metadata that cannot be read, and raises.
    expectRaises(FileData::metadataException, [&] { missing->typeObject()->isType(Value("public.image")); });
    EXPECT_TRUE(missing->typeObject()->ferloIsEmpty());
    EXPECT_FALSE(file(tree.plain)->typeObject()->ferloIsEmpty());
    EXPECT_EQ(file(tree.pdf)->typeObject()->ferloDisplayValue(), QStringLiteral("PDF"));
    const auto data = file(tree.pdf);
    // Both proxies are alive while they are compared, so the second cannot land on the address of
    // the first and look the same. The size proxy differs here: there is one per file data.
    EXPECT_NE(data->typeObject(), data->typeObject()) << "made anew on every read";
}

// ---------------------------------------------------------------- text

TEST_F(AttributeProxiesTest, textSearchIgnoresCaseAndAccentsOnBothSides)
{
    const QString path = tree.root + QStringLiteral("/cv.txt");
    ASSERT_TRUE(FileTree::writeFile(path, QStringLiteral("Mein Résumé für die GROSSE Straße, naïve Zoë.\n").toUtf8()));
    struct Case {
        const char* searched;
        bool expected;
    };
    // A match has to begin at the start of a word: "Re" finds "Résumé", "sume" inside it does not.
    // The sharp s, small or capital, equals "ss" in both directions. The searched text is taken
    // literally, so "a(b" with its open bracket is simply not found.
    const Case cases[] = {
        {"resume", true},   {"RÉSUMÉ", true},     {"résumé", true}, {"Re", true},      {"sume", false},
        {"strasse", true},  {"STRAẞE", true},     {"grosse", true}, {"große", true},   {"naive zoe", true},
        {"fur die", true},  {"mein résumé", true}, {"zoë.", true},  {"absent", false}, {"a(b", false},
    };
    const auto data = file(path);
    for (const Case& c : cases)
        EXPECT_EQ(data->textContent()->containsText(Value(QString::fromUtf8(c.searched))), c.expected) << c.searched;

    // The text is read once per file data, and kept decomposed.
    const QString kept = data->cachedTextContent();
    // In decomposed form "é" is two characters, an "e" and a combining accent, so the expected
    // start must be decomposed too before the strings can be equal.
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Mein Résumé").normalized(QString::NormalizationForm_D)));
    // A file without text gives no value rather than an error, and a search in it then answers
    // false.
    EXPECT_TRUE(file(tree.zip)->textContent()->textContent() == std::nullopt);
    EXPECT_FALSE(file(tree.zip)->textContent()->containsText(Value("first")));
}

TEST_F(AttributeProxiesTest, pdfTextComesFromTheTextTool)
{
    // This test runs the real importer from the build; the tests after it install shell scripts to
    // control its output, exit status and timing.
    installImporter(ferlotest::binaryDir() + QStringLiteral("/tools/ferloimporter/ferloimporter"));
    const auto data = file(tree.pdf);
    const auto proxy = data->textContent();
    const std::optional<QString> text = proxy->textContent();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("First page"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Second page")));
    EXPECT_TRUE(data->textContent()->containsText(Value("second")));
    EXPECT_FALSE(data->textContent()->containsText(Value("third")));
    // The pattern matches only text marked as content, so this also shows that the proxy passes
    // the flag.
    EXPECT_TRUE(data->textContent()->containsPattern(Value(std::make_shared<HoldsWord>(QStringLiteral("First")))));
    EXPECT_FALSE(data->textContent()->containsPattern(Value(std::make_shared<HoldsWord>(QStringLiteral("Third")))));
    // A plain string is not a pattern object. That is an error in the rule and raises, instead of
    // counting as no match.
    expectRaises(FileData::ruleEvaluationException, [&] { data->textContent()->containsPattern(Value("First")); });
}

TEST_F(AttributeProxiesTest, aTextToolThatFailsIsAnErrorAndIsAskedAgain)
{
    const QString runs = base + QStringLiteral("/runs");
    // Each run adds a line to the log, prints some output and exits with 5. The exit status must
    // outweigh the output, or "partial" would be taken for the text of the document.
    installImporter(script(QStringLiteral("failing"), "echo run >> '" + runs.toUtf8() + "'\necho partial\nexit 5\n"));
    const auto data = file(tree.pdf);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const platform::FerloException e
            = expectRaises(FileData::ruleEvaluationException, [&] { data->textContent()->containsText(Value("x")); });
        EXPECT_EQ(e.reason(), QStringLiteral("Could not import text from %1.").arg(tree.pdf));
        // Null, as opposed to empty, means that no text has been read yet, so the next search asks
        // the tool again.
        EXPECT_TRUE(data->cachedTextContent().isNull()) << "a failed run keeps nothing";
    }
    QFile log(runs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("run"), 2);
    // The display shows why there is no text.
    EXPECT_EQ(data->textContent()->ferloDisplayValue(), QStringLiteral("Could not import text from %1.").arg(tree.pdf));
}

TEST_F(AttributeProxiesTest, aDocumentsTextIsExtractedOncePerVersionAcrossPasses)
{
    const QString runs = base + QStringLiteral("/runs");
    installImporter(script(QStringLiteral("counting"), "echo run >> '" + runs.toUtf8() + "'\necho Quarterly report\n"));
    // A log that cannot be opened counts as no runs, since the script creates it on its first run.
    auto runCount = [&] {
        QFile log(runs);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("run") : 0;
    };
    // Each pass makes new file data, as the worker does.
    auto searchInNewPass = [&](const char* searched) { return file(tree.pdf)->textContent()->containsText(Value(searched)); };

    EXPECT_TRUE(searchInNewPass("quarterly"));
    EXPECT_TRUE(searchInNewPass("report"));
    // A search that finds nothing uses the kept text too; it is no reason to extract again.
    EXPECT_FALSE(searchInNewPass("annual"));
    EXPECT_EQ(runCount(), 1) << "later passes take the kept text";

    // The kept text lives in the user's cache folder, private to the user.
    const QString folder = ComVantorel_FerloTextContentCache::userCache().folder();
    // The cache has to lie under the test's own base folder, or the entries counted below could
    // come from elsewhere.
    EXPECT_TRUE(folder.startsWith(base)) << folder.toStdString();
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    // Fatal if wrong, because the next step takes the first entry and would have none to take in
    // an empty list.
    ASSERT_EQ(entries.size(), 1);

    // A damaged entry is a miss, extracted again and replaced.
    ASSERT_TRUE(writeFile(folder + QLatin1Char('/') + entries.first(), "garbage"));
    EXPECT_TRUE(searchInNewPass("quarterly"));
    EXPECT_EQ(runCount(), 2);
    // Another pass without a new run shows that the damaged entry was replaced by a good one and
    // not just skipped.
    EXPECT_TRUE(searchInNewPass("quarterly"));
    EXPECT_EQ(runCount(), 2);

    // A changed document is extracted again.
    QFile pdf(tree.pdf);
    // Appending changes the length as well as the modification time, so the document differs even
    // if the clock has hardly moved.
    ASSERT_TRUE(pdf.open(QIODevice::Append));
    pdf.write("\n%% appended\n");
    // Closing writes out the buffered bytes; the next pass must find the changed file on disk.
    pdf.close();
    EXPECT_TRUE(searchInNewPass("quarterly"));
    EXPECT_EQ(runCount(), 3);

    // Plain text is read from the file itself and never copied.
    EXPECT_TRUE(searchInNewPass("report"));
    EXPECT_TRUE(file(tree.plain)->textContent()->containsText(Value("hello")));
    // One entry for each of the two versions of the PDF. The repaired entry took the place of the
    // damaged one, and the plain file added none.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(AttributeProxiesTest, aTextToolThatHangsIsKilledAtItsTimeLimitAndReported)
{
    const QString pidFile = base + QStringLiteral("/pid");
    // The shell writes its process number and then becomes the sleep through exec, which keeps
    // that number. Without exec the sleep would be a child with another number, and the check at
    // the end would look at the wrong process.
    installImporter(script(QStringLiteral("hanging"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600\n"));
    const auto data = file(tree.pdf);
    const auto proxy = data->textContent();
    EXPECT_EQ(proxy->extractionTimeout(), PemmetTaskOptions().timeoutSeconds);
    // The limit belongs to this proxy. Reading through data->textContent() again would make a new
    // one with the default limit, so the call below must use the same object.
    proxy->setExtractionTimeout(0.5);
    expectRaises(FileData::ruleEvaluationException, [&] { proxy->textContent(); });
    EXPECT_TRUE(data->cachedTextContent().isNull());

    QFile pid(pidFile);
    // The file exists only if the tool really started, so this tells a tool that was stopped from
    // one that was not run.
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t tool = pid_t(pid.readAll().trimmed().toInt());
    // Text that is no number reads as 0, and signal 0 sent to process 0 goes to the test's own
    // group and succeeds, which would say nothing about the tool.
    ASSERT_GT(tool, 0);
    errno = 0;
    // Signal 0 delivers nothing and only asks whether the process exists. One that has ended but
    // not been waited for still exists, so ESRCH means that the tool was both stopped and reaped.
    EXPECT_EQ(::kill(tool, 0), -1) << "the tool is still running";
    EXPECT_EQ(errno, ESRCH);
}

// Each read makes a proxy of its own (the pane's preview makes one per
// refresh): those that come while a document's text is being extracted wait
// for that one importer run and get its text, or its error. A failure is
// not kept: a read after it runs the importer again.
TEST_F(AttributeProxiesTest, concurrentReadsOfOneFileShareOneExtraction)
{
    const QString runs = base + QStringLiteral("/runs");
    const QString release = base + QStringLiteral("/release");
    const auto runCount = [&] {
        QFile log(runs);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("run")) : 0;
    };
    const struct {
        const char* tool;
        const char* outcome;
        bool fails;
    } cases[] = {
        // Failing first: the text the other one extracts is kept in the user's cache.
        {"failing", "echo partial\nexit 5\n", true},
        {"succeeding", "echo Quarterly report\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // Removing both files starts the case from zero runs and makes its script wait again; a
        // release left from the case before would let it through at once.
        QFile::remove(runs);
        QFile::remove(release);
        // The first run holds until the test lets it go, so that the others come while it runs.
        installImporter(script(QString::fromLatin1(c.tool),
                               "echo run >> '" + runs.toUtf8() + "'\nwhile [ ! -e '" + release.toUtf8()
                                   + "' ]; do sleep 0.05; done\n" + c.outcome));
        const auto data = file(tree.pdf);
        // Text, no text and failure all become a string, so the results of the threads compare in
        // one way. The lambda holds its own share of the file data.
        const auto read = [data]() -> QString {
            try {
                return data->textContent()->textContent().value_or(QStringLiteral("(none)"));
            } catch (const platform::FerloException& e) {
                return e.reason();
            }
        };
        std::vector<std::future<QString>> reads;
        // The async policy gives the read a thread at once. A deferred one would start only at
        // get(), and the wait below would see no run.
        reads.push_back(std::async(std::launch::async, read));
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return runCount() == 1; }));
        const int readers = 5;
        for (int reader = 0; reader < readers; ++reader)
            reads.push_back(std::async(std::launch::async, read));
        // Let go only once every reader waits for the run: a reader that came
        // after it would run the importer again, whatever the sharing does.
        // Each holds the extraction while it waits, as do the file data, the
        // first reader and the test itself.
        bool runs = true;
        // Joins as a reader does. The flag comes back true for the caller that must run the
        // extraction itself and false for one that joins a run already under way.
        std::shared_ptr<ComVantorel_FerloTextExtraction> joined = data->joinTextExtraction(&runs);
        ASSERT_FALSE(runs) << "the first reader's run is under way";
        // Three holders plus five readers make 8. Counting them is how the test knows that each
        // reader has joined, without guessing at a delay.
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return joined.use_count() == 3 + readers; }))
            << joined.use_count();
        joined.reset();
        // The script looks for this file every 0.05 seconds and goes on to its outcome once it
        // exists.
        ASSERT_TRUE(writeFile(release, QByteArray()));
        const QString expected = c.fails ? QStringLiteral("Could not import text from %1.").arg(tree.pdf)
                                         : QStringLiteral("Quarterly report\n");
        for (auto& each : reads)
            EXPECT_EQ(each.get(), expected);
        EXPECT_EQ(runCount(), 1) << "the readers shared one run of the importer";

        // A read after all the others have finished. The release file is still there, so a second
        // run of the failing tool does not wait.
        read();
        EXPECT_EQ(runCount(), c.fails ? 2 : 1) << "a text is kept, a failure is not";
    }
}

TEST_F(AttributeProxiesTest, textDisplayIsInlineForTheWorkerAndInTheBackgroundForThePane)
{
    EXPECT_EQ(file(tree.plain)->textContent()->ferloDisplayValue(), QStringLiteral("hello world\n"));

    const auto data = file(tree.plain);
    const auto pane = data->textContent();
    std::promise<QString> finished;
    // With a block set, the display returns the loading text at once, and the block later receives
    // the finished text on another thread.
    pane->setLoadingCompletionBlock([&](const QString& text) { finished.set_value(text); });
    EXPECT_EQ(pane->ferloDisplayValue(), TextProxy::loadingText());
    EXPECT_EQ(finished.get_future().get(), QStringLiteral("hello world\n"));
    EXPECT_FALSE(pane->loadingCompletionBlock());
    // The text is kept on the file data: a new proxy answers at once.
    data->textContent()->setLoadingCompletionBlock([](const QString&) { ADD_FAILURE() << "no load expected"; });
    EXPECT_EQ(data->textContent()->ferloDisplayValue(), QStringLiteral("hello world\n"));
}

// ---------------------------------------------------------------- current date

TEST_F(AttributeProxiesTest, currentDateTestsTheProcessTimeAgainstARecurrence)
{
    const auto nine = std::make_shared<DailyAt>(9 * 3600.0);
    const auto data = file(tree.plain);
    // Moves the process time in the shared context and returns a new proxy from file data made
    // before the change. The moment is built in UTC because the recurrence counts its seconds in
    // UTC.
    auto at = [&](int h, int m, int s) {
        const QDateTime moment(QDate(2024, 3, 5), QTime(h, m, s), Qt::UTC);
        context.setValue(FileData::ContextKeys::processTime, Date::fromUnixTime(double(moment.toSecsSinceEpoch())));
        return data->currentDateProxy();
    };
    struct Case {
        int h, m, s;
        bool matches, before, after;
    };
    // The match runs from the recurrence up to, but not including, five minutes later: 299 seconds
    // after it is in, 300 is out. At 9:00:00 itself the date is neither before nor after, at
    // 9:04:59 it both matches and is after, and 23:00 counts as after the same day's 9:00, not
    // before the next.
    const Case cases[] = {
        {9, 0, 0, true, false, false},  {9, 4, 59, true, false, true}, {9, 5, 0, false, false, true},
        {8, 59, 0, false, true, false}, {23, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1:%2:%3").arg(c.h).arg(c.m).arg(c.s).toStdString());
        const auto proxy = at(c.h, c.m, c.s);
        EXPECT_EQ(proxy->matchesRecurrence(Value(nine)), c.matches);
        EXPECT_EQ(proxy->isBeforeRecurrence(Value(nine)), c.before);
        EXPECT_EQ(proxy->isAfterRecurrence(Value(nine)), c.after);
    }
    EXPECT_FALSE(at(9, 0, 0)->matchesRecurrence(Value("09:00"))) << "only a recurrence can match";
    // Only checked for not being empty, so the test does not depend on how the date is written.
    EXPECT_FALSE(data->currentDateProxy()->ferloDisplayValue().isEmpty());
    // Its file data gone by the next statement (within one, the temporary
    // would answer with the time of day, and match from 9:00 to 9:05).
    const auto orphan = FileData::fileDataWithPath(tree.plain)->currentDateProxy();
    EXPECT_FALSE(orphan->matchesRecurrence(Value(nine))) << "without its file data a proxy answers NO";
    EXPECT_FALSE(orphan->isBeforeRecurrence(Value(nine)));
    EXPECT_FALSE(orphan->isAfterRecurrence(Value(nine)));
}
