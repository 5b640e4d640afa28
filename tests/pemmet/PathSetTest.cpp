#include "pemmet/PathSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using PathSet = ComVantorel_PemmetPathSet;

namespace {

struct Add {
    const char* path;
    int depth;
};

PathSet makeSet(PathSet::Coalescing coalescing, const std::vector<Add>& adds)
{
    PathSet set(coalescing);
    for (const Add& a : adds)
        set.addPath(QString::fromUtf8(a.path), a.depth);
    return set;
}

} // namespace

TEST(PemmetPathSet, CoversByDepthAndWholeComponents)
{
    const PathSet set = makeSet(PathSet::KeepAll, {{"/w/a", 0}, {"/w/b", 1}, {"/w/c", -1}});
    struct Case { const char* path; bool covered; bool descendant; };
    const Case cases[] = {
        {"/w/a", true, false},      {"/w/a/x", false, false},  {"/w", false, true},
        {"/", false, true},         {"/x", false, false},      {"/w/b", true, false},
        {"/w/b/", true, false},     {"/w/b/x", true, false},   {"/w/b/x/y", false, false},
        {"/w/bc", false, false},    {"/w/bc/x", false, false}, {"/w/c", true, false},
        {"/w/c/x/y/z", true, false}, {"/w/cd/x", false, false}, {"/w//c/./x", true, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(set.coversPath(path), c.covered) << c.path;
        EXPECT_EQ(set.containsDescendantOfPath(path), c.descendant) << c.path;
    }
    EXPECT_EQ(set.depthForPath(QStringLiteral("/w/b")), 1);
    EXPECT_EQ(set.depthForPath(QStringLiteral("/w/b/x")), std::nullopt);
}

TEST(PemmetPathSet, RootCoversEverythingBelowIt)
{
    const PathSet set = makeSet(PathSet::KeepAll, {{"/", -1}});
    EXPECT_TRUE(set.coversPath(QStringLiteral("/")));
    EXPECT_TRUE(set.coversPath(QStringLiteral("/any/where")));
    const PathSet children = makeSet(PathSet::KeepAll, {{"/", 1}});
    EXPECT_TRUE(children.coversPath(QStringLiteral("/etc")));
    EXPECT_FALSE(children.coversPath(QStringLiteral("/etc/x")));
}

TEST(PemmetPathSet, AddingKeepsTheBroaderDepth)
{
    struct Case { std::vector<Add> adds; const char* expected; };
    const std::vector<Case> cases = {
        {{{"/a", 0}, {"/a", 1}}, "{/a: 1}"},
        {{{"/a", 1}, {"/a", 0}}, "{/a: 1}"},
        {{{"/a", 1}, {"/a", -1}, {"/a", 1}}, "{/a: -1}"},
        {{{"/a", 7}}, "{/a: -1}"},
        {{{"/a", -3}}, "{/a: -1}"},
        {{{"/a/", 0}, {"/a", 1}}, "{/a: 1}"},
        {{{"", 0}}, "{}"},
    };
    for (const Case& c : cases)
        for (auto coalescing : {PathSet::KeepAll, PathSet::DropCovered})
            EXPECT_EQ(makeSet(coalescing, c.adds).description(), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(PemmetPathSet, CoalescingDropsCoveredEntriesOnlyWhenAsked)
{
    struct Case { std::vector<Add> adds; const char* keepAll; const char* dropCovered; };
    const std::vector<Case> cases = {
        {{{"/a", -1}, {"/a/b", 0}}, "{/a: -1, /a/b: 0}", "{/a: -1}"},
        {{{"/a/b", 0}, {"/a/b/c", 1}, {"/a", -1}}, "{/a: -1, /a/b: 0, /a/b/c: 1}", "{/a: -1}"},
        {{{"/a", 1}, {"/a/b", 0}}, "{/a: 1, /a/b: 0}", "{/a: 1}"},
        {{{"/a", 1}, {"/a/b", 1}}, "{/a: 1, /a/b: 1}", "{/a: 1, /a/b: 1}"},
        {{{"/a/b", 0}, {"/a/b/c", 0}, {"/a", 1}}, "{/a: 1, /a/b: 0, /a/b/c: 0}", "{/a: 1, /a/b/c: 0}"},
        {{{"/a/b", 0}, {"/a/bc", 0}, {"/a/b", -1}}, "{/a/b: -1, /a/bc: 0}", "{/a/b: -1, /a/bc: 0}"},
        {{{"/", -1}, {"/x", 0}}, "{/: -1, /x: 0}", "{/: -1}"},
        {{{"/x/y", 1}, {"/", 1}}, "{/: 1, /x/y: 1}", "{/: 1, /x/y: 1}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeSet(PathSet::KeepAll, c.adds).description(), QString::fromUtf8(c.keepAll));
        EXPECT_EQ(makeSet(PathSet::DropCovered, c.adds).description(), QString::fromUtf8(c.dropCovered));
    }
}

TEST(PemmetPathSet, PathWithoutDepthTakesTheWholeSubtree)
{
    PathSet set;
    set.addPath(QStringLiteral("/w/new"));
    EXPECT_EQ(set.depthForPath(QStringLiteral("/w/new")), PathSet::subtreeDepth);
    EXPECT_TRUE(set.coversPath(QStringLiteral("/w/new/deep/file")));
}

TEST(PemmetPathSet, MergesAnotherSetUnderItsOwnRules)
{
    PathSet target(PathSet::DropCovered);
    target.addPath(QStringLiteral("/a"), 1);
    const PathSet other = makeSet(PathSet::KeepAll, {{"/a/b", 0}, {"/a/c", 1}, {"/z", 0}});
    target.addPathsFromPathSet(other);
    EXPECT_EQ(target.description(), QStringLiteral("{/a: 1, /a/c: 1, /z: 0}"));
    target.addPathsFromPathSet(target);
    EXPECT_EQ(target.count(), 3);
}

TEST(PemmetPathSet, EnumeratesSortedAndStops)
{
    const PathSet set = makeSet(PathSet::KeepAll, {{"/b", 0}, {"/a", -1}, {"/c", 1}});
    std::vector<std::pair<QString, int>> seen;
    set.enumeratePathsWithBlock([&](const QString& path, int depth, bool*) { seen.emplace_back(path, depth); });
    const std::vector<std::pair<QString, int>> all = {{"/a", -1}, {"/b", 0}, {"/c", 1}};
    EXPECT_EQ(seen, all);
    EXPECT_EQ(set.pathSet(), (QStringList{"/a", "/b", "/c"}));
    int calls = 0;
    set.enumeratePathsWithBlock([&](const QString&, int, bool* stop) { *stop = ++calls == 2; });
    EXPECT_EQ(calls, 2);
}

TEST(PemmetPathSet, ResolvesSymbolicLinksOfAddedPathsWhenAsked)
{
    QTemporaryDir dir;
    const QString real = QDir(dir.path()).canonicalPath() + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/sub")));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(real, link));

    PathSet resolving(PathSet::KeepAll, true);
    resolving.addPath(link + QStringLiteral("/sub"), 0);
    resolving.addPath(link + QStringLiteral("/not-yet"), 0);
    EXPECT_EQ(resolving.pathSet(), (QStringList{real + QStringLiteral("/not-yet"), real + QStringLiteral("/sub")}));

    PathSet plain;
    plain.addPath(link + QStringLiteral("/sub"), 0);
    EXPECT_EQ(plain.pathSet(), QStringList{link + QStringLiteral("/sub")});
}

TEST(PemmetPathSet, CopiesAreEqualAndIndependent)
{
    PathSet set = makeSet(PathSet::DropCovered, {{"/a", 0}});
    const auto copy = std::dynamic_pointer_cast<PathSet>(set.copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(set));
    EXPECT_EQ(copy->hash(), set.hash());
    copy->addPath(QStringLiteral("/b"), 0);
    EXPECT_FALSE(copy->isEqual(set));
    EXPECT_FALSE(set.isEqual(makeSet(PathSet::KeepAll, {{"/a", 0}})));
    EXPECT_TRUE(PathSet().isEmpty());
}
