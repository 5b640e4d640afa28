// The top-N conditions: a file's rank among its siblings by size, by date and
// by number, with ties, hidden siblings and a rank filter given by a real
// condition (ComVantorel_FerloRankCondition in the context's "Current
// Predicate").

#include "model/files/FileSizeProxy.h"
#include "model/files/NumberProxy.h"
#include "model/rules/CustomOperators.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RankCondition.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "tests/model/files/DescendantFixture.h"

#include <QUrl>

#include <sys/time.h>

using platform::Dictionary;
using platform::Value;
using Operators = ComVantorel_FerloCustomOperators;
using Cmp = platform::ComparisonPredicate;

namespace {

class RankingTest : public DescendantFixture {
protected:
    void SetUp() override
    {
        DescendantFixture::SetUp();
        Operators::registerOperators();
        // Sizes 50, 40, 40, 30, 10 rank 0, 1, 1, 3, 4; the hidden file is
        // the largest but takes part only when invisible items are scanned.
        const std::pair<const char*, int> files[] = {{"big.dat", 50}, {"a.txt", 40}, {"b.txt", 40},
                                                     {"c.txt", 30},   {"d.txt", 10}, {".hidden.txt", 99}};
        for (const auto& [name, size] : files)
            addFile(QString::fromLatin1(name), QByteArray(size, 'x'));
    }

    // The file data of `name` in a pass over the watched folder.
    FileDataPtr child(const FileDataPtr& pass, const QString& name)
    {
        return pass->fileDataForDescendantAtURL(QUrl::fromLocalFile(at(name)));
    }

    // The names among `names` for which the attribute read by `read` is in the top `n`.
    QStringList matching(const FileDataPtr& pass, const QStringList& names, qint64 n,
                         const std::function<Value(ComVantorel_FerloFileData&)>& read)
    {
        QStringList matched;
        for (const QString& name : names) {
            if (Operators::perform(QStringLiteral("ferloIsInTheTop:"), read(*child(pass, name)), Value(n)))
                matched.append(name);
        }
        return matched;
    }

    static Value size(ComVantorel_FerloFileData& file) { return file.valueForKey(QStringLiteral("sizeObject")); }

    static void setModified(const QString& path, double unixSeconds)
    {
        const timeval times[2] = {{time_t(unixSeconds), 0}, {time_t(unixSeconds), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }

    const QStringList names{QStringLiteral("big.dat"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                            QStringLiteral("c.txt"), QStringLiteral("d.txt")};
};

TEST_F(RankingTest, TopAndBottomBySizeWithTies)
{
    const FileDataPtr pass = passRoot();
    const struct {
        qint64 n;
        QStringList expected;
    } cases[] = {
        {1, {QStringLiteral("big.dat")}},
        // Equal sizes share a rank: both 40-byte files are second.
        {2, {QStringLiteral("big.dat"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
        {-2, {QStringLiteral("c.txt"), QStringLiteral("d.txt")}},
        {-1, {QStringLiteral("d.txt")}},
        {-10, names},
        {10, names},
        {0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matching(pass, names, c.n, size), c.expected) << c.n;

    quint64 rank = 0, count = 0;
    child(pass, QStringLiteral("c.txt"))->getRank(&rank, &count, QStringLiteral("size"));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(rank, 3u);
}

TEST_F(RankingTest, HiddenSiblingsCountOnlyWhenInvisibleItemsAreScanned)
{
    const FileDataPtr pass = passRoot({}, /*scanInvisibles=*/true);
    EXPECT_EQ(matching(pass, names + QStringList{QStringLiteral(".hidden.txt")}, 1, size),
              QStringList{QStringLiteral(".hidden.txt")});
    EXPECT_EQ(matching(pass, names, 2, size), QStringList{QStringLiteral("big.dat")});
}

TEST_F(RankingTest, NewestByDateModifiedWithTies)
{
    const double base = 1700000000.0;
    const std::pair<const char*, double> ages[] = {{"big.dat", 400}, {"a.txt", 100}, {"b.txt", 300},
                                                   {"c.txt", 100},   {"d.txt", 200}};
    for (const auto& [name, age] : ages)
        setModified(at(QString::fromLatin1(name)), base - age);
    const FileDataPtr pass = passRoot();
    const auto modified = [](ComVantorel_FerloFileData& file) { return file.valueForKey(QStringLiteral("dateModified")); };
    // Newest first: a and c (tied), d, b, big.
    EXPECT_EQ(matching(pass, names, 1, modified), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(matching(pass, names, 3, modified),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt")}));
    EXPECT_EQ(matching(pass, names, -2, modified), (QStringList{QStringLiteral("big.dat"), QStringLiteral("b.txt")}));
}

TEST_F(RankingTest, ByNumberAndWithoutAFile)
{
    // Folders ranked by how many items they hold.
    const std::pair<const char*, int> folders[] = {{"three", 3}, {"one", 1}, {"one-more", 1}, {"none", 0}};
    const QString parent = at(QStringLiteral("counts"));
    for (const auto& [name, items] : folders) {
        makeFolder(QStringLiteral("counts/%1").arg(QString::fromLatin1(name)));
        for (int i = 0; i < items; ++i)
            addFile(QStringLiteral("counts/%1/item%2").arg(QString::fromLatin1(name)).arg(i));
    }
    const FileDataPtr pass = passRoot({}, false, parent);
    const auto items = [](ComVantorel_FerloFileData& file) { return file.valueForKey(QStringLiteral("subitemCount")); };
    QStringList matched;
    for (const auto& entry : folders) {
        const QString name = QString::fromLatin1(entry.first);
        const FileDataPtr folder = pass->fileDataForDescendantAtURL(QUrl::fromLocalFile(parent + QLatin1Char('/') + name));
        if (Operators::perform(QStringLiteral("ferloIsInTheTop:"), items(*folder), Value(2)))
            matched.append(name);
    }
    EXPECT_EQ(matched, (QStringList{QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("one-more")}));

    // A value that belongs to no file has no rank.
    EXPECT_FALSE(Operators::perform(QStringLiteral("ferloIsInTheTop:"),
                                    ComVantorel_FerloNumberProxy::ferloNumberWithNumber(Value(9)), Value(5)));
}

TEST_F(RankingTest, ARankFilterChoosesTheSiblingsThatTakePart)
{
    const FileDataPtr pass = passRoot();
    // "The size is the largest among the text files": the rank filter is the
    // rest of the AND group, here the name ending with ".txt".
    const platform::PredicatePtr ranking = Cmp::makeWithCustomSelector(
        platform::Expression::expressionForKeyPath(QStringLiteral("sizeObject")),
        platform::Expression::expressionForConstantValue(Value(1)), QStringLiteral("ferloIsInTheTop:"));
    const platform::PredicatePtr textFiles =
        Cmp::make(platform::Expression::expressionForKeyPath(QStringLiteral("name")),
                  platform::Expression::expressionForConstantValue(Value(QStringLiteral(".txt"))), Cmp::Direct,
                  Cmp::EndsWith, 0);
    setFerloRankFilterPredicate(*ranking, textFiles);

    Dictionary context = pass->executionContext().value();
    context.setValue(ComVantorel_FerloFileData::ContextKeys::currentPredicate,
                     Value(ComVantorel_FerloRankCondition::make(ranking)));
    EXPECT_EQ(matching(pass, names, 1, size), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(matching(pass, names, -1, size), QStringList{QStringLiteral("d.txt")});

    // Without the filter every sibling takes part; each list is kept apart.
    context.setValue(ComVantorel_FerloFileData::ContextKeys::currentPredicate, Value());
    EXPECT_EQ(matching(pass, names, 1, size), QStringList{QStringLiteral("big.dat")});
    const Dictionary lists = context.value(ComVantorel_FerloFileData::ContextKeys::sortedValuesCaches)
                                 .toDictionary()
                                 .value(root)
                                 .toDictionary();
    EXPECT_TRUE(lists.contains(QStringLiteral("size")));
    EXPECT_TRUE(lists.contains(QStringLiteral("size:<<<name ENDSWITH \".txt\">>>")));
    EXPECT_EQ(lists.value(QStringLiteral("size")).toArray().count(), 5);
    EXPECT_EQ(lists.value(QStringLiteral("size:<<<name ENDSWITH \".txt\">>>")).toArray().count(), 4);
}

TEST_F(RankingTest, AnAndGroupRanksAmongTheSiblingsItsOtherConditionsAccept)
{
    // "name ends with .txt AND size is the largest", evaluated as the worker
    // evaluates a rule's conditions (part by part, with fire times): precaching gives the ranking condition the rest of its
    // AND group as its filter, and the condition stands in the context while
    // it is evaluated.
    const platform::PredicatePtr group = platform::CompoundPredicate::andPredicateWithSubpredicates(
        {Cmp::make(platform::Expression::expressionForKeyPath(QStringLiteral("name")),
                   platform::Expression::expressionForConstantValue(Value(QStringLiteral(".txt"))), Cmp::Direct,
                   Cmp::EndsWith, 0),
         Cmp::makeWithCustomSelector(platform::Expression::expressionForKeyPath(QStringLiteral("sizeObject")),
                                     platform::Expression::expressionForConstantValue(Value(1)),
                                     QStringLiteral("ferloIsInTheTop:"))});
    // A rule precaches its conditions before it evaluates them.
    ferloPrecache(group);
    const FileDataPtr pass = passRoot();
    QStringList matched;
    for (const QString& name : names) {
        double fireTime = 0;
        bool poll = false;
        if (ferloEvaluateWithObject(group, child(pass, name), &fireTime, &poll))
            matched.append(name);
    }
    EXPECT_EQ(matched, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_FALSE(pass->executionContext()->contains(ComVantorel_FerloFileData::ContextKeys::currentPredicate));
}

TEST_F(RankingTest, TheRankConditionStandsForItsNode)
{
    const platform::PredicatePtr node =
        Cmp::make(platform::Expression::expressionForKeyPath(QStringLiteral("name")),
                  platform::Expression::expressionForConstantValue(Value(QStringLiteral("a.txt"))), Cmp::Direct,
                  Cmp::EqualTo, 0);
    const auto condition = ComVantorel_FerloRankCondition::make(node);
    EXPECT_EQ(ComVantorel_FerloRankCondition::nodeInValue(Value(condition)), node);
    EXPECT_EQ(ComVantorel_FerloRankCondition::nodeInValue(Value(node)), node);
    EXPECT_EQ(condition->predicateFormat(), node->predicateFormat());
    EXPECT_EQ(condition->ferloRankFilterPredicate(), nullptr);
    EXPECT_EQ(ComVantorel_FerloRankCondition::make(nullptr), nullptr);

    const FileDataPtr pass = passRoot();
    const auto copy = condition->pemmetDeepCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ferloEvaluateWithObject(child(pass, QStringLiteral("a.txt"))));
    EXPECT_FALSE(copy->ferloEvaluateWithObject(child(pass, QStringLiteral("b.txt"))));
}

} // namespace
