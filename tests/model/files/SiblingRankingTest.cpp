/*
 * Checks how a file is ranked among its siblings by a key such as size or modification date. Most
 * tests build a small folder, take file data from a pass over it and compare the sorted sibling
 * list, the rank and the count with worked-out values. The condition being evaluated reaches the
 * ranking through the pass's execution context: a test stores a RankingCondition there, which
 * supplies the filter and the captured tokens. Sorted lists are kept in that same context, so a
 * changed file shows up only after a new pass is started. The comparison, the rank lookup and the
 * cache key are also tested directly, without files.
 */
#include "tests/model/files/DescendantFixture.h"

#include "model/files/Date.h"
#include "model/files/NumberProxy.h"
#include "model/files/RankPredicate.h"
#include "model/files/SiblingRanking.h"
#include "model/files/String.h"

#include <sys/time.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Ranking = ComVantorel_FerloSiblingRanking;

namespace {

// Holds a fixed name and a replaceable value. Tests and predicates share a token by pointer, so a
// value set after the token was handed over is what the next reader gets.
class FakeToken final : public ComVantorel_FerloRankToken {
public:
    explicit FakeToken(QString name, Value value = {}) : name_(std::move(name)), value_(std::move(value)) {}
    QString name() const override { return name_; }
    Value objectValue() const override { return value_; }
    void setObjectValue(const Value& value) override { value_ = value; }
    // Leaves a null value, not the one given to the constructor.
    void resetMatchState() override { value_ = Value(); }

private:
    QString name_;
    Value value_;
};

// A filter on names: a file passes when its name ends with `suffix` and
// begins with the value its "prefix" token holds.
class NameFilter final : public platform::Object, public ComVantorel_FerloRankPredicate {
public:
    explicit NameFilter(QString suffix) : suffix_(std::move(suffix)) {}

    QString className() const override { return QStringLiteral("NameFilter"); }
    void ferloPrecache() override {}
    // The filter is the end of the chain: it names no further filter that would narrow the
    // siblings again.
    std::shared_ptr<ComVantorel_FerloRankPredicate> ferloRankFilterPredicate() const override { return nullptr; }
    ComVantorel_FerloRankTokenList ferloCustomMatchTokens() const override { return {}; }
    QString predicateFormat() const override
    {
        // The text holds the suffix but just the placeholder for the prefix. Two filters for
        // ".txt" therefore give equal text whatever prefix they match, and the captured value has
        // to be told apart by other means.
        return QStringLiteral("name BEGINSWITH $prefix AND name ENDSWITH \"%1\"").arg(suffix_);
    }
    std::shared_ptr<ComVantorel_FerloRankPredicate> pemmetDeepCopy() const override
    {
        // The source token is not carried over, so a copy matches with an empty prefix until
        // ferloNewSourceTokens is called on it. The counter is carried over as a shared pointer,
        // which lets a test read evaluations made on a copy through the filter it created itself.
        auto copy = std::make_shared<NameFilter>(suffix_);
        copy->evaluations = evaluations;
        return copy;
    }
    ComVantorel_FerloRankTokenList ferloNewSourceTokens() override
    {
        // The filter keeps the same token object that it returns. A value set through the returned
        // list is then what ferloEvaluateWithObject reads; handing out a separate token would
        // leave the prefix unset.
        source_ = std::make_shared<FakeToken>(QStringLiteral("prefix"));
        return {source_};
    }
    void ferloReset() override {}
    void ferloResetMatchState() override {}
    bool ferloEvaluateWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file) override
    {
        // Counted before the names are compared, so a rejected file adds to the total as well.
        ++*evaluations;
        const QString name = file->name()->stringValue();
        // Without a source token the prefix is empty. A file name starts with an empty string, so
        // the suffix alone then decides.
        const QString prefix = source_ ? source_->objectValue().toString() : QString();
        return name.endsWith(suffix_) && name.startsWith(prefix);
    }

    // Shared by the filter and its copies.
    std::shared_ptr<int> evaluations = std::make_shared<int>(0);

private:
    QString suffix_;
    std::shared_ptr<FakeToken> source_;
};

// The condition being evaluated ("is in the top"), with its rank filter and
// the tokens the current file captured.
class RankingCondition final : public platform::Object, public ComVantorel_FerloRankPredicate {
public:
    RankingCondition(std::shared_ptr<NameFilter> filter, ComVantorel_FerloRankTokenList tokens = {})
        : filter_(std::move(filter)), tokens_(std::move(tokens))
    {
    }

    QString className() const override { return QStringLiteral("RankingCondition"); }
    void ferloPrecache() override { ++precaches; }
    std::shared_ptr<ComVantorel_FerloRankPredicate> ferloRankFilterPredicate() const override { return filter_; }
    ComVantorel_FerloRankTokenList ferloCustomMatchTokens() const override { return tokens_; }
    QString predicateFormat() const override { return QStringLiteral("size ferloIsInTheTop: 2"); }
    std::shared_ptr<ComVantorel_FerloRankPredicate> pemmetDeepCopy() const override
    {
        // The copy refers to the same filter and the same token objects, but its precache count
        // starts again at zero.
        return std::make_shared<RankingCondition>(filter_, tokens_);
    }
    ComVantorel_FerloRankTokenList ferloNewSourceTokens() override { return {}; }
    void ferloReset() override {}
    void ferloResetMatchState() override {}
    // A fixed answer is enough because the tests read ranks from the file data and do not use the
    // outcome of this condition.
    bool ferloEvaluateWithObject(const std::shared_ptr<ComVantorel_FerloFileData>&) override { return true; }

    // Belongs to this one object: calls made on a copy are not added here.
    int precaches = 0;

private:
    std::shared_ptr<NameFilter> filter_;
    ComVantorel_FerloRankTokenList tokens_;
};

// Adds what the ranking tests share: files of known sizes and times, short forms for asking a rank
// or a list, and a view into the lists a pass keeps.
class SiblingRankingTest : public DescendantFixture {
protected:
    // The file data of `relative` as the walk of `pass` makes it.
    FileDataPtr item(const FileDataPtr& pass, const QString& relative)
    {
        return pass->fileDataForDescendantAtURL(QUrl::fromLocalFile(at(relative)));
    }

    // The names in a ranked list, in order.
    static QStringList names(const Array& ranked)
    {
        // An entry is a dictionary with a URL and a value. Reducing the URL to its file name keeps
        // the temporary folder out of the expected lists.
        QStringList result;
        for (const Value& entry : ranked)
            result.append(QUrl(entry.toDictionary().value(Ranking::urlKey).toString()).fileName());
        return result;
    }

    // Ranks count from 0 for the largest value. Pass a null count when the number of ranked
    // siblings does not matter.
    quint64 rankOf(const FileDataPtr& file, const QString& key, quint64* count = nullptr)
    {
        quint64 rank = 0;
        file->getRank(&rank, count, key);
        return rank;
    }

    // A failed ASSERT leaves this helper but not the test that called it, and it requires the
    // helper to return void.
    void setModified(const QString& relative, long seconds)
    {
        // Access and modification time both get whole seconds with no fraction, so two files given
        // the same number tie exactly.
        const timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(at(relative)).constData(), times), 0);
    }

    // The two files of 200 bytes make the tie, and they differ in suffix so that a filter on
    // ".txt" or ".log" separates them.
    void makeSizedFiles()
    {
        addFile(QStringLiteral("big.txt"), QByteArray(300, 'b'));
        addFile(QStringLiteral("mid.txt"), QByteArray(200, 'm'));
        addFile(QStringLiteral("mid2.log"), QByteArray(200, 'm'));
        addFile(QStringLiteral("small.txt"), QByteArray(100, 's'));
    }

    // The cache is nested: the folder path leads to a dictionary whose keys are cache keys and
    // whose values are the ranked lists.
    static Dictionary folderCache(const FileDataPtr& pass, const QString& folder)
    {
        return pass->executionContext()->value(Keys::sortedValuesCaches).toDictionary().value(folder).toDictionary();
    }
};

} // namespace

TEST_F(SiblingRankingTest, RanksBySizeLargestFirstAndEqualValuesShareARank)
{
    makeSizedFiles();
    FileDataPtr pass = passRoot();
    const Array ranked = item(pass, QStringLiteral("mid2.log"))->siblingsSortedByKey(QStringLiteral("size"));
    EXPECT_EQ(names(ranked), (QStringList{"big.txt", "mid.txt", "mid2.log", "small.txt"}));
    EXPECT_EQ(ranked.at(0).toDictionary().value(Ranking::valueKey).toInteger(), 300);

    // The rank is the number of siblings with a greater value. Sizes 300, 200, 200 and 100 give 0,
    // 1, 1 and 3: both middle files have one larger sibling and the smallest has three, so rank 2
    // is skipped. The count includes the file itself.
    const struct {
        const char* name;
        quint64 rank;
    } rows[] = {{"big.txt", 0}, {"mid.txt", 1}, {"mid2.log", 1}, {"small.txt", 3}};
    for (const auto& row : rows) {
        quint64 count = 0;
        EXPECT_EQ(rankOf(item(pass, QString::fromLatin1(row.name)), QStringLiteral("size"), &count), row.rank)
            << row.name;
        EXPECT_EQ(count, 4u);
    }
}

TEST_F(SiblingRankingTest, RanksByDateAmongTheDirectChildrenOnly)
{
    addFile(QStringLiteral("old.txt"));
    addFile(QStringLiteral("new.txt"));
    addFile(QStringLiteral("same.txt"));
    // This file gets the newest time of all. If the contents of subfolders were ranked too, it
    // would head the list and raise the count to 5.
    addFile(QStringLiteral("sub/newest-inside.txt"));
    setModified(QStringLiteral("old.txt"), 1000000000);
    setModified(QStringLiteral("new.txt"), 1300000000);
    setModified(QStringLiteral("same.txt"), 1300000000);
    setModified(QStringLiteral("sub/newest-inside.txt"), 1600000000);
    // Creating the file inside has changed the folder's own modification time, so the folder's
    // time has to be set after that.
    setModified(QStringLiteral("sub"), 1200000000);

    FileDataPtr pass = passRoot();
    FileDataPtr old = item(pass, QStringLiteral("old.txt"));
    EXPECT_EQ(names(old->siblingsSortedByKey(QStringLiteral("dateModified"))),
              (QStringList{"new.txt", "same.txt", "sub", "old.txt"}));
    quint64 count = 0;
    // Two files share 1300000000 and the folder has 1200000000, which makes three newer siblings.
    // The folder counts as a sibling like a file does.
    EXPECT_EQ(rankOf(old, QStringLiteral("dateModified"), &count), 3u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(rankOf(item(pass, QStringLiteral("same.txt")), QStringLiteral("dateModified")), 0u);

    // Inside a subfolder the siblings are that folder's children.
    EXPECT_EQ(names(item(pass, QStringLiteral("sub/newest-inside.txt"))->siblingsSortedByKey(QStringLiteral("size"))),
              QStringList{"newest-inside.txt"});
}

TEST_F(SiblingRankingTest, HiddenSiblingsTakePartOnlyWithScanInvisibles)
{
    makeSizedFiles();
    // With 1000 bytes this file moves big.txt from rank 0 to 1 once invisible files are scanned.
    addFile(QStringLiteral(".hidden"), QByteArray(1000, 'h'));
    // Stays out in both runs although it is the largest. If it took part, the second run would
    // count 6 and put big.txt at rank 2.
    addFile(QStringLiteral(".ferlolock"), QByteArray(2000, 'l'));
    for (bool scanInvisibles : {false, true}) {
        SCOPED_TRACE(scanInvisibles);
        // A new pass for each setting, so that no list ranked under the other one is reused.
        FileDataPtr pass = passRoot({}, scanInvisibles);
        quint64 count = 0;
        const quint64 rank = rankOf(item(pass, QStringLiteral("big.txt")), QStringLiteral("size"), &count);
        EXPECT_EQ(count, scanInvisibles ? 5u : 4u);
        EXPECT_EQ(rank, scanInvisibles ? 1u : 0u);
        // A hidden sibling left out gets no record in the folder's database.
        const platform::Dictionary contents = pass->ferloAttributes()->value(RecordKeys::contents).toDictionary();
        EXPECT_EQ(contents.contains(QStringLiteral(".hidden")), scanInvisibles);
    }
}

TEST_F(SiblingRankingTest, AListIsRankedOncePerPassFolderAndKey)
{
    makeSizedFiles();
    FileDataPtr pass = passRoot();
    FileDataPtr small = item(pass, QStringLiteral("small.txt"));
    const Array first = small->siblingsSortedByKey(QStringLiteral("size"));
    // Compares identity, not content: an equal list that had been ranked a second time would fail
    // here.
    EXPECT_TRUE(folderCache(pass, root).value(QStringLiteral("size")).toArray().isSameObject(first));

    // Growing a file does not show in this pass; a sibling shares the list.
    addFile(QStringLiteral("small.txt"), QByteArray(5000, 's'));
    EXPECT_TRUE(item(pass, QStringLiteral("big.txt"))->siblingsSortedByKey(QStringLiteral("size")).isSameObject(first));
    // At 5000 bytes the file would now be first, but the kept list still holds its 100 bytes and
    // so rank 3.
    EXPECT_EQ(rankOf(small, QStringLiteral("size")), 3u);
    // Another key is ranked on its own.
    EXPECT_FALSE(small->siblingsSortedByKey(QStringLiteral("name")).isSameObject(first));
    // One list for "size" and one for "name", both under the same folder.
    EXPECT_EQ(folderCache(pass, root).count(), 2);

    // The next pass sees the change.
    EXPECT_EQ(rankOf(item(passRoot(), QStringLiteral("small.txt")), QStringLiteral("size")), 0u);
}

TEST_F(SiblingRankingTest, TheRankFilterChoosesTheSiblingsAndEachFilterHasItsOwnList)
{
    makeSizedFiles();
    FileDataPtr pass = passRoot();
    // Values set through this dictionary have to reach the pass, so the copy is expected to share
    // its contents with the pass's context rather than be detached from it.
    Dictionary context = *pass->executionContext();
    FileDataPtr mid = item(pass, QStringLiteral("mid.txt"));
    FileDataPtr log = item(pass, QStringLiteral("mid2.log"));

    auto textFilter = std::make_shared<NameFilter>(QStringLiteral(".txt"));
    auto ranking = std::make_shared<RankingCondition>(textFilter);
    context.setValue(Keys::currentPredicate, Value(ranking));
    quint64 count = 0;
    // The filter leaves 300, 200 and 100 bytes, so mid.txt has one larger sibling among three.
    EXPECT_EQ(rankOf(mid, QStringLiteral("size"), &count), 1u);
    EXPECT_EQ(count, 3u);
    // A file the filter rejects has no rank.
    EXPECT_EQ(rankOf(log, QStringLiteral("size"), &count), ComVantorel_FerloFileData::notFound);
    // The count is still filled in when the file itself has no rank.
    EXPECT_EQ(count, 3u);
    EXPECT_GE(ranking->precaches, 1);
    // Ranked once: each sibling was tested once.
    EXPECT_EQ(*textFilter->evaluations, 4);

    // A second condition with the same filter text shares the list; another filter gets its own.
    context.setValue(Keys::currentPredicate, Value(std::make_shared<RankingCondition>(
                                                 std::make_shared<NameFilter>(QStringLiteral(".txt")))));
    EXPECT_EQ(rankOf(mid, QStringLiteral("size")), 1u);
    context.setValue(Keys::currentPredicate, Value(std::make_shared<RankingCondition>(
                                                 std::make_shared<NameFilter>(QStringLiteral(".log")))));
    // Only mid2.log ends with ".log", so it is first of one.
    EXPECT_EQ(rankOf(log, QStringLiteral("size"), &count), 0u);
    EXPECT_EQ(count, 1u);
    // One list for each of the two filter texts, although three conditions were used.
    EXPECT_EQ(folderCache(pass, root).count(), 2);
}

TEST_F(SiblingRankingTest, ListsOfDifferentCapturedTokenValuesAreNeverShared)
{
    addFile(QStringLiteral("apple.txt"), QByteArray(10, 'a'));
    addFile(QStringLiteral("avocado.txt"), QByteArray(30, 'a'));
    addFile(QStringLiteral("banana.txt"), QByteArray(20, 'b'));
    addFile(QStringLiteral("blueberry.txt"), QByteArray(40, 'b'));
    FileDataPtr pass = passRoot();
    Dictionary context = *pass->executionContext();
    auto filter = std::make_shared<NameFilter>(QString());
    // The condition keeps pointing to this one token. Changing its value between rankings imitates
    // a condition that captures something else for the next file.
    auto prefix = std::make_shared<FakeToken>(QStringLiteral("prefix"));
    context.setValue(Keys::currentPredicate,
                     Value(std::make_shared<RankingCondition>(filter, ComVantorel_FerloRankTokenList{prefix})));

    // Each file is ranked among the siblings that share the prefix it captured.
    prefix->setObjectValue(QStringLiteral("a"));
    EXPECT_EQ(names(item(pass, QStringLiteral("apple.txt"))->siblingsSortedByKey(QStringLiteral("size"))),
              (QStringList{"avocado.txt", "apple.txt"}));
    prefix->setObjectValue(QStringLiteral("b"));
    // Key, folder and filter text are the same as for the "a" list. If the captured value did not
    // count, that list would be returned here and banana.txt would not be in it.
    EXPECT_EQ(names(item(pass, QStringLiteral("banana.txt"))->siblingsSortedByKey(QStringLiteral("size"))),
              (QStringList{"blueberry.txt", "banana.txt"}));
    EXPECT_EQ(rankOf(item(pass, QStringLiteral("banana.txt")), QStringLiteral("size")), 1u);
    EXPECT_EQ(folderCache(pass, root).count(), 2);
}

TEST_F(SiblingRankingTest, CacheKeyNamesTheKeyTheFilterAndTheCapturedValues)
{
    NameFilter filter(QStringLiteral(".txt"));
    const QString format = filter.predicateFormat();
    const Dictionary captured{{QStringLiteral("prefix"), QStringLiteral("a")}};
    // Without a filter the captured values are left out, since no filter reads them and the lists
    // would be identical.
    EXPECT_EQ(Ranking::cacheKey(QStringLiteral("size"), nullptr, captured), QStringLiteral("size"));
    EXPECT_EQ(Ranking::cacheKey(QStringLiteral("size"), &filter, {}), QStringLiteral("size:<<<%1>>>").arg(format));
    // The full form is the key, the filter text between the angle brackets, then a colon and the
    // description of the captured values. Both strings go into one arg call, so a percent sign in
    // the first is not taken for a placeholder of the second.
    EXPECT_EQ(Ranking::cacheKey(QStringLiteral("size"), &filter, captured),
              QStringLiteral("size:<<<%1>>>:%2").arg(format, Value(captured).description()));
}

TEST_F(SiblingRankingTest, ValuesOrderByKindAndRanksShareTies)
{
    const auto dateWrapper = ComVantorel_FerloDate::ferloDateWithDate(platform::Date(500));
    // The order is -1 when left is lower, 1 when it is higher and 0 for a tie. Wrapped numbers,
    // dates and strings compare by what they hold, a wrapper holding nothing is below a real zero,
    // and text is above a number.
    const struct {
        Value left;
        Value right;
        int order;
    } rows[] = {
        {7, 7.5, -1},
        {8, 7, 1},
        {Value(ComVantorel_FerloNumberProxy::ferloNumberWithNumber(5)), 5, 0},
        {Value(ComVantorel_FerloNumberProxy::ferloNumberWithNumber(Value())), 0, -1}, // no number is lowest
        {Value(dateWrapper), platform::Date(400), 1},
        {Value(ComVantorel_FerloDate::ferloNullDate()), platform::Date(0), -1},
        {Value(ComVantorel_FerloString::ferloStringWithString(QStringLiteral("b"))), QStringLiteral("a"), 1},
        {Value(), 0, -1},
        {QStringLiteral("text"), 1, 1},
        {Value(), Value(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.left.description().toStdString() + " vs " + row.right.description().toStdString());
        EXPECT_EQ(Ranking::compareValues(row.left, row.right), row.order);
        // Swapping the sides has to flip the sign. Sorting depends on it, as an order that
        // contradicts itself has no defined result.
        EXPECT_EQ(Ranking::compareValues(row.right, row.left), -row.order);
    }

    Array ranked;
    // Already in descending order, as the rank lookup expects its list: 9, 7, 7 and 3 give the
    // ranks 0, 1, 1 and 3.
    const int values[] = {9, 7, 7, 3};
    for (int i = 0; i < 4; ++i)
        ranked.append(Dictionary{{Ranking::urlKey, QStringLiteral("u%1").arg(i)}, {Ranking::valueKey, values[i]}});
    EXPECT_EQ(Ranking::rankOfURL(ranked, QStringLiteral("u0")), 0);
    EXPECT_EQ(Ranking::rankOfURL(ranked, QStringLiteral("u1")), 1);
    EXPECT_EQ(Ranking::rankOfURL(ranked, QStringLiteral("u2")), 1);
    EXPECT_EQ(Ranking::rankOfURL(ranked, QStringLiteral("u3")), 3);
    // A URL that is not listed gives -1, which cannot be mistaken for 0, the first place.
    EXPECT_EQ(Ranking::rankOfURL(ranked, QStringLiteral("elsewhere")), -1);
}

TEST_F(SiblingRankingTest, FileDataOutsideAPassIsRankedWithoutKeepingTheList)
{
    makeSizedFiles();
    // Made straight from a path, so there is no pass and no context to keep a list in. The
    // siblings are still found and ranked.
    FileDataPtr loose = FileData::fileDataWithPath(at(QStringLiteral("small.txt")));
    quint64 count = 0;
    EXPECT_EQ(rankOf(loose, QStringLiteral("size"), &count), 3u);
    EXPECT_EQ(count, 4u);
    // Asking for the rank must not create a context as a side effect.
    EXPECT_FALSE(loose->executionContext());
}
