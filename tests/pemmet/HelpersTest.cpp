#include "pemmet/CollectionHelpers.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SecureSelector.h"
#include "pemmet/StringHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

TEST(PemmetPathHelpers, DescendantTestsWorkByWholeComponents)
{
    struct Case { const char* path; const char* ancestor; bool descendant; std::optional<const char*> relative; };
    const Case cases[] = {
        {"/a/b", "/a/b", true, ""},
        {"/a/b/c/d", "/a/b", true, "c/d"},
        {"/a/b/", "/a/b", true, ""},
        {"/a/bc", "/a/b", false, std::nullopt},
        {"/a", "/a/b", false, std::nullopt},
        {"/x", "/", true, "x"},
        {"/", "/", true, ""},
        {"/a//b/./c", "/a/b/", true, "c"},
        {"/a/b/../c", "/a/b", false, std::nullopt},
        {"", "/a", false, std::nullopt},
        {"/a", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path), ancestor = QString::fromUtf8(c.ancestor);
        EXPECT_EQ(pemmetIsDescendantOfPath(path, ancestor), c.descendant) << c.path << " in " << c.ancestor;
        const std::optional<QString> relative = pemmetPathFromAncestor(path, ancestor);
        ASSERT_EQ(relative.has_value(), c.relative.has_value()) << c.path;
        if (relative) {
            EXPECT_EQ(*relative, QString::fromUtf8(*c.relative)) << c.path;
        }
    }
}

TEST(PemmetPathHelpers, BasenamesAndDirectoryDepths)
{
    const std::pair<const char*, const char*> names[] = {
        {"report.pdf", "report"}, {"/x/y/archive.tar.gz", "archive.tar"}, {".profile", ".profile"},
        {"name.", "name."}, {"plain", "plain"}, {"/dir.d/file", "file"}, {"/x/Folder.app/", "Folder"},
    };
    for (const auto& [path, base] : names)
        EXPECT_EQ(pemmetBasenameWithPath(QString::fromUtf8(path)), QString::fromUtf8(base)) << path;

    const QString event = QStringLiteral("/watched/a/b/c");
    struct Depth { qsizetype location, length; int depth; };
    const Depth depths[] = {
        {8, 6, 3}, {8, 100, 3}, {0, 100, 4}, {14, 0, 0}, {8, 2, 1}, {200, 3, 0}, {-1, 3, 0},
    };
    for (const Depth& d : depths)
        EXPECT_EQ(pemmetDirectoryDepthWithRange(event, d.location, d.length), d.depth) << d.location << "," << d.length;
    EXPECT_EQ(pemmetDirectoryDepthWithRange(QStringLiteral("b/c/"), 0, 4), 2);
    EXPECT_EQ(pemmetDirectoryDepthWithRange(QStringLiteral("/"), 0, 1), 0);
}

TEST(PemmetPathHelpers, ResolvesLinksAlongExistingAndMissingPaths)
{
    QTemporaryDir dir;
    const QString base = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/real/sub")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("link/sub"), base + QStringLiteral("/relative")));
    struct Case { QString path; QString resolved; };
    const Case cases[] = {
        {base + QStringLiteral("/link/sub"), base + QStringLiteral("/real/sub")},
        {base + QStringLiteral("/relative"), base + QStringLiteral("/real/sub")},
        {base + QStringLiteral("/link/missing/deeper"), base + QStringLiteral("/real/missing/deeper")},
        {base + QStringLiteral("/link/./sub/../sub/"), base + QStringLiteral("/real/sub")},
        {base + QStringLiteral("/nothing/../real"), base + QStringLiteral("/real")},
        {QStringLiteral("relative/./path/"), QStringLiteral("relative/path")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pemmetStringByResolvingSymlinksInPath(c.path), c.resolved) << c.path.toStdString();
}

TEST(PemmetStringHelpers, PrefixesSuffixesAndCase)
{
    EXPECT_TRUE(pemmetHasCaseInsensitivePrefix(QStringLiteral("/Users/Ann/Downloads"), QStringLiteral("/users/ann")));
    EXPECT_FALSE(pemmetHasCaseInsensitivePrefix(QStringLiteral("/Us"), QStringLiteral("/users")));
    EXPECT_TRUE(pemmetHasCaseInsensitivePrefix(QStringLiteral("x"), QString()));
    EXPECT_EQ(pemmetStringByDeletingPrefix(QStringLiteral("/w/a/b"), QStringLiteral("/w")), QStringLiteral("/a/b"));
    EXPECT_EQ(pemmetStringByDeletingPrefix(QStringLiteral("/v/a"), QStringLiteral("/w")), QStringLiteral("/v/a"));
    EXPECT_EQ(pemmetStringByDeletingSuffix(QStringLiteral("tag1 tag2 /p/f"), QStringLiteral("/p/f")),
              QStringLiteral("tag1 tag2 "));
    EXPECT_EQ(pemmetStringByDeletingSuffix(QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(PemmetStringHelpers, SplitsAtSeparatorsHonouringQuotes)
{
    struct Case { const char* text; const char* quotes; QStringList parts; };
    const Case cases[] = {
        {"a \"b c\" d", "\"", {"a", "b c", "d"}},
        {"  one\t\ttwo\nthree  ", "", {"one", "two", "three"}},
        {"x\"y z\"", "\"", {"xy z"}},
        {"\"unclosed quote runs on", "\"", {"unclosed quote runs on"}},
        {"\"\" a", "\"", {"a"}},
        {"a \"b c\" d", "", {"a", "\"b", "c\"", "d"}},
        {"'single' \"double 'inner'\"", "'\"", {"single", "double 'inner'"}},
        {"", "\"", {}},
        {"   ", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pemmetComponentsSeparatedByCharactersInSet(QString::fromUtf8(c.text), pemmetIsWhitespaceOrNewline,
                                                             QString::fromUtf8(c.quotes)),
                  c.parts)
            << c.text;
}

TEST(PemmetStringHelpers, OrdinalsAndIdentifiers)
{
    const std::pair<qint64, const char*> english[] = {
        {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
        {21, "21st"}, {22, "22nd"}, {101, "101st"}, {111, "111th"}, {0, "0th"},
    };
    for (const auto& [n, text] : english)
        EXPECT_EQ(PemmetOrdinalStringForNumber(n, QStringLiteral("en_US")), QString::fromUtf8(text)) << n;
    EXPECT_EQ(PemmetOrdinalStringForNumber(3, QStringLiteral("de_DE")), QStringLiteral("3."));

    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = PemmetGenerateUUIDString();
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(PemmetCollectionHelpers, IndexFilterExtractAndRemove)
{
    const Array numbers{1, 5, 10, 15};
    auto big = [](const Value& v) { return v.toInteger() >= 10; };
    EXPECT_EQ(pemmetIndexOfObjectPassingTest(numbers, big), 2);
    EXPECT_EQ(pemmetIndexOfObjectPassingTest(numbers, [](const Value&) { return false; }), -1);
    EXPECT_TRUE(pemmetFilteredArray(numbers, big).isEqual(Array{10, 15}));

    Array target;
    pemmetExtractObjects(target, Value(Array{"sig1", "sig2"}));
    pemmetExtractObjects(target, Value("sig3"));
    pemmetExtractObjects(target, Value());
    EXPECT_TRUE(target.isEqual(Array{"sig1", "sig2", "sig3"}));
    pemmetExtractObjects(target, Value(target));
    EXPECT_EQ(target.count(), 6);

    Dictionary record{{"Found Busy Time", 5.0}};
    EXPECT_TRUE(pemmetRemoveObjectForKey(record, QStringLiteral("Found Busy Time")));
    EXPECT_FALSE(pemmetRemoveObjectForKey(record, QStringLiteral("Found Busy Time")));
    EXPECT_TRUE(record.isEmpty());
}

TEST(PemmetCollectionHelpers, DeepCopySharesNothing)
{
    Dictionary inner{{"k", "v"}};
    const Value original(Array{Value(inner), 3});
    const Value copy = pemmetDeepCopy(original);
    EXPECT_TRUE(copy.isEqual(original));
    inner.setValue(QStringLiteral("k"), "changed");
    EXPECT_EQ(copy.toArray().at(0).toDictionary().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
}

TEST(PemmetCollectionHelpers, DictionaryFromEntries)
{
    const Array tokens{
        Value(Dictionary{{"name", "client"}, {"objectValue", "ACME"}}),
        Value(Dictionary{{"name", "year"}}),
        Value(Dictionary{{"objectValue", "orphan"}}),
        Value("not a dictionary"),
        Value(Dictionary{{"name", "client"}, {"objectValue", "Later"}}),
    };
    const Dictionary strict = pemmetDictionaryWithEntriesExtractedFromArray(tokens, "name", "objectValue", false);
    EXPECT_TRUE(strict.isEqual(Dictionary{{"client", "Later"}}));
    const Dictionary lenient = pemmetDictionaryWithEntriesExtractedFromArray(tokens, "name", "objectValue", true);
    EXPECT_EQ(lenient.count(), 2);
    EXPECT_TRUE(lenient.contains(QStringLiteral("year")));
    EXPECT_TRUE(lenient.value(QStringLiteral("year")).isNull());
}

TEST(PemmetSecureSelector, AcceptsTheVocabularyAndRefusesOthers)
{
    const char* vocabulary[] = {
        "", "ferloIsEmpty:", "ferloContainsObject:", "ferloContainsDomain:", "ferloContainsObjects:",
        "ferloContainsObjectThatContainsObject:", "ferloContainsObjectThatContainsDomain:",
        "ferloContainsObjectThatMatchesPattern:", "ferloMatchesPattern:", "ferloDidChange:", "ferloIsInTheLast:",
        "ferloIsInTheNext:", "ferloIsInTheTop:", "matchesRecurrence:", "isBeforeRecurrence:", "isAfterRecurrence:",
        "isType:", "containsText:", "containsPattern:", "passesShellScript:", "passesAppleScript:",
        "passesJavaScript:",
    };
    for (const char* selector : vocabulary)
        EXPECT_TRUE(PemmetIsSecureSelector(QString::fromUtf8(selector))) << selector;
    const char* others[] = {
        "dealloc", "performSelector:", "ferloIsEmpty", "FERLOISEMPTY:", "ferloIsEmpty: ", " ferloIsEmpty:",
        "ferloSetNow:", "ferloKindFromUTI:", "ferloEvaluateWithObject:", "setValue:forKey:", "isType:isType:",
    };
    for (const char* selector : others)
        EXPECT_FALSE(PemmetIsSecureSelector(QString::fromUtf8(selector))) << selector;
}
