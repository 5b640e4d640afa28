/*
 * Builds file names and folder paths from patterns of tokens and literals, first with plain
 * dictionaries as the source of values and then with a real file. The option bits decide what
 * happens to slashes and leading stops, and the same rendering also serves file specifiers, which
 * append the result to a destination folder. Further tests pin the token table's order and
 * signatures, the tokens made from attribute keys, and the state that decoding restores. Token
 * classes are registered before anything is unarchived.
 */
#include "model/tokens/FilenameFormatToken.h"

#include "model/files/ConcreteFolder.h"
#include "model/files/FileData.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/Registration.h"
#include "tests/model/engine/ScopedZone.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Token = ComVantorel_FerloFormatToken;
using Filename = ComVantorel_FerloFilenameFormatToken;

namespace {

Token::TokenPtr named(const char* name, qint64 alternate = 0)
{
    auto token = Filename::tokenWithName(QLatin1String(name));
    token->setAlternateFormatIndex(alternate);
    return token;
}

// A plain format token (not a file-name token) reading the key "captured".
Token::TokenPtr foreign()
{
    // Being outside the file-name class, this token takes the path in which bit 0x02 does not hold
    // back the slash conversion.
    auto token = Token::initWithName(QStringLiteral("captured"));
    token->setSubformat(ComVantorel_FerloSubformat::string());
    return token;
}

// Sends a token through an archive and back. The result has the base type, so callers cast it down
// to check the concrete class. The error is not reported here; a caller sees a failure only as a
// null token.
template <typename T>
Token::TokenPtr decoded(const std::shared_ptr<T>& token)
{
    ferloRegisterTokenClasses();
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(token), &error);
    return platform::KeyedUnarchiver::unarchivedObject(data, {Token::archivedClassName()}, &error).template as<Token>();
}

} // namespace

TEST(FilenameFormatTokenTest, OptionBitsMakeNamesAndPathsSafe)
{
    const Dictionary values{
        {QStringLiteral("displayBasename"), QStringLiteral("a/b")},
        {QStringLiteral("displaySmartExtension"), QStringLiteral(".txt")},
        {QStringLiteral("pathSeparator"), QStringLiteral("/")},
        {QStringLiteral("originalDirectoryName"), QStringLiteral("x/y")},
        {QStringLiteral("originalDirectoryRelativeToWatchedFolder"), QStringLiteral("In/sub")},
        {QStringLiteral("originalDirectory"), QStringLiteral("/home/u/In/sub/")},
        {QStringLiteral("captured"), QStringLiteral("c/d")},
    };
    // Bit 0x10 turns slashes in values and literals into colons, while the pathSeparator token
    // keeps its own. Bit 0x02 suppresses that for literals and file-name tokens. Bit 0x40 drops
    // one leading stop from the finished text, so "..two" gives ".two". Bit 0x20 drops the
    // extension's stop even inside a name, and lets sourceFolder keep its slashes: with 0x70 the
    // relative form becomes "/In/sub/", with 0x50 "In:sub".
    const struct {
        Array pattern;
        quint64 options;
        const char* expected;
    } cases[] = {
        {{named("name")}, 0x50, "a:b"},
        {{named("name")}, 0x00, "a/b"},
        {{named("name")}, 0x02, "a/b"},
        {{named("name")}, 0x52, "a/b"},
        {{QStringLiteral("x/"), named("name")}, 0x10, "x:a:b"},
        {{QStringLiteral("x/"), named("name")}, 0x12, "x/a/b"},
        {{named("name"), named("pathSeparator"), named("extension")}, 0x50, "a:b/.txt"},
        {{named("name"), named("pathSeparator"), named("extension")}, 0x70, "a:b/txt"},
        {{named("extension")}, 0x00, ".txt"},
        {{named("extension")}, 0x20, "txt"},
        {{named("extension")}, 0x22, "txt"},
        {{named("extension")}, 0x50, "txt"},
        {{named("extension")}, 0x10, ".txt"},
        {{QStringLiteral(".hidden")}, 0x50, "hidden"},
        {{QStringLiteral("..two")}, 0x40, ".two"},
        // Another class's token converts its slashes even in examples.
        {{foreign()}, 0x12, "c:d"},
        {{foreign()}, 0x02, "c/d"},
        {{named("sourceFolder", 0)}, 0x70, "x/y"},
        {{named("sourceFolder", 0)}, 0x50, "x:y"},
        {{named("sourceFolder", 1)}, 0x70, "/In/sub/"},
        {{named("sourceFolder", 2)}, 0x70, "/home/u/In/sub/"},
        {{named("sourceFolder", 1)}, 0x50, "In:sub"},
        {{named("sourceFolder", 1)}, 0x72, "In/sub"},
    };
    // A failure prints the options in decimal, so 0x50 appears as 80.
    for (const auto& c : cases)
        EXPECT_EQ(Filename::formattedStringFromTokens(c.pattern, values, c.options), QString::fromUtf8(c.expected))
            << Value(c.pattern).description().toStdString() << " options " << c.options;
}

// Settings show up in a signature only for tokens that have them: sc for text, ai for a choice of
// alternates, three fields for the counter, and nothing for a date without parts.
TEST(FilenameFormatTokenTest, TableRowsAndTheirSignatures)
{
    const struct {
        const char* name;
        const char* description;
        const char* display;
    } rows[] = {
        {"name", "{name:sc0}", "name"},
        {"extension", "{extension:sc0}", "extension"},
        {"kind", "{kind:sc0}", "kind"},
        {"dateModified", "{dateModified}", "date modified"},
        {"dateAdded", "{dateAdded}", "date added"},
        {"dateCreated", "{dateCreated}", "date created"},
        {"dateOpened", "{dateOpened}", "date opened"},
        {"currentDate", "{currentDate}", "current date"},
        {"sourceDomain", "{sourceDomain:ai0}", "domain"},
        {"finderComment", "{finderComment}", "comment"},
        {"sourceFolder", "{sourceFolder:ai0}", "source folder"},
        {"counter", "{counter:bh0:sq0:id0}", "#"},
        {"pathSeparator", "{pathSeparator}", "\u25B8"},
        {"other", "{other}", "other\u2026"},
    };
    QStringList names;
    for (const auto& row : rows) {
        const auto token = Filename::tokenWithName(QLatin1String(row.name));
        ASSERT_TRUE(token) << row.name;
        EXPECT_EQ(token->description(), QString::fromUtf8(row.description));
        EXPECT_EQ(token->displayValue(), QString::fromUtf8(row.display));
        EXPECT_FALSE(token->helpText().isEmpty());
        names << QLatin1String(row.name);
    }
    // The names were gathered in row order, so this also fails when the table is reordered or
    // gains a token missing above.
    EXPECT_EQ(Filename::formatClass().tokenNames(), names);
    EXPECT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloCounterFormatToken>(Filename::tokenWithName(QStringLiteral("counter"))));
    EXPECT_EQ(Filename::tokenWithName(QStringLiteral("sourceDomain"))->alternateFormatKeyAtIndex(2),
              QStringLiteral("coreSourceDomain"));
    EXPECT_EQ(Filename::tokenWithName(QStringLiteral("sourceFolder"))->alternateFormatDisplayStringAtIndex(1),
              QStringLiteral("Use path from monitored folder"));

    const auto date = Filename::tokenWithName(QStringLiteral("dateAdded"));
    date->setSubTokens(Array{ComVantorel_FerloDateFormatToken::tokenWithName(QStringLiteral("year")), QStringLiteral("/")});
    // Once a date has parts, they follow its name in parentheses, joined by colons; the year shows
    // its default cd2.
    EXPECT_EQ(date->description(), QStringLiteral("{dateAdded:({year:cd2:uaf0}:/)}"));
}

TEST(FilenameFormatTokenTest, AttributeTokensAndDecoding)
{
    const auto authors = Filename::initWithSpotlightKey(QStringLiteral("kMDItemAuthors"));
    EXPECT_EQ(authors->name(), QStringLiteral("ferlospot:kMDItemAuthors"));
    EXPECT_EQ(authors->displayValue(), QStringLiteral("authors"));
    EXPECT_TRUE(authors->isListValued());
    EXPECT_TRUE(authors->isTextValued());
    // Values are looked up under the token's full name, prefix included, not under the bare
    // attribute key.
    const Dictionary values{{authors->name(), Array{QStringLiteral("Ann"), QStringLiteral("Bo")}},
                            {QStringLiteral("ferlospot:kMDItemFSInvisible"), true}};
    EXPECT_EQ(Filename::formattedStringFromTokens(Array{authors}, values, 0x50), QStringLiteral("Ann, Bo"));
    const auto invisible = Filename::initWithSpotlightKey(QStringLiteral("kMDItemFSInvisible"));
    EXPECT_TRUE(invisible->subformat().isNone());
    // This attribute has no subformat, so the boolean true is written as 1. The list above it is
    // joined with a comma and a space.
    EXPECT_EQ(Filename::formattedStringFromTokens(Array{invisible}, values, 0), QStringLiteral("1"));

    const auto pixels = Filename::initWithSpotlightKey(QStringLiteral("kMDItemPixelHeight"));
    EXPECT_TRUE(pixels->isNumberValued());
    const auto taken = Filename::initWithBuiltInKey(QStringLiteral("dateTaken"), QStringLiteral("date taken"));
    EXPECT_EQ(taken->name(), QStringLiteral("ferlobuiltin:dateTaken"));
    EXPECT_TRUE(taken->isDateValued());

    // List handling and the display text must survive decoding, since a restored token has to
    // render like the one that was saved.
    const auto back = std::dynamic_pointer_cast<Filename>(decoded(authors));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->displayValue(), QStringLiteral("authors"));
    EXPECT_TRUE(back->isListValued());
    EXPECT_TRUE(back->isEqual(*authors));

    const auto folder = std::dynamic_pointer_cast<Filename>(decoded(named("sourceFolder", 2)));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isPath());
    EXPECT_EQ(folder->alternateFormatIndex(), 2);
    EXPECT_EQ(folder->labelText(), QStringLiteral("Source Folder"));

    // A damaged archive's alternate index outside the list falls back to the first.
    const auto damaged = std::static_pointer_cast<Filename>(Filename::tokenWithName(QStringLiteral("sourceDomain")));
    // Index 9 is beyond the alternates, and decoding must bring it back to 0 instead of passing on
    // an index that has no key.
    damaged->setAlternateFormatIndex(9);
    EXPECT_EQ(decoded(damaged)->alternateFormatIndex(), 0);
}

TEST(FilenameFormatTokenTest, RealFilesAndFileSpecifiers)
{
    ferloRegisterTokenClasses();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString watched = dir.filePath(QStringLiteral("Watched"));
    const QString dest = dir.filePath(QStringLiteral("Dest"));
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/In/sub")) && QDir().mkpath(dest));
    const QString path = watched + QStringLiteral("/In/sub/report 7.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
    // The relative folder is measured from this directory: the file lies in Watched/In/sub, so
    // alternate 1 of sourceFolder gives In/sub.
    data->setExecutionContext(Dictionary{{QStringLiteral("Watched Directory"), watched}});

    const Array rename{named("name"), QStringLiteral(" "), named("counter"), named("extension")};
    // The session has to start before the first rendering, which then shows 1. Rendering does not
    // advance the number; only incrementCounterValue() moves it to 2. The stop of ".pdf" survives
    // 0x50 because it is not at the start of the name.
    data->startCounterSessionForPath(dest);
    EXPECT_EQ(Filename::formattedStringFromTokens(rename, data, 0x50), QStringLiteral("report 7 1.pdf"));
    data->incrementCounterValue();
    EXPECT_EQ(Filename::formattedStringFromTokens(rename, data, 0x50), QStringLiteral("report 7 2.pdf"));

    const auto destination = ComVantorel_FerloConcreteFolder::initWithPath(dest);
    ASSERT_TRUE(destination);
    const ComVantorel_FerloAbstractFileSpecifier specifier(destination, Array{named("sourceFolder", 1)});
    EXPECT_TRUE(specifier.isValid());
    EXPECT_TRUE(specifier.hasPattern());
    // The folder and the rendered path meet in a single slash, and no slash is left at the end.
    EXPECT_EQ(specifier.pathForFile(*data), destination->path() + QStringLiteral("/In/sub"));
    EXPECT_EQ(specifier.description(), destination->description() + QStringLiteral(" ({sourceFolder:ai1})"));
    const ComVantorel_FerloAbstractFileSpecifier mixed(destination, Array{QStringLiteral("a b"), named("name")});
    EXPECT_EQ(mixed.description(), destination->description() + QStringLiteral(" (\"a b\", {name:sc0})"));
    const ComVantorel_FerloAbstractFileSpecifier bare(destination, Array());
    EXPECT_EQ(bare.pathForFile(*data), destination->path());
    // Without a folder the specifier is invalid, and the path is a null string, not the bare
    // pattern text.
    const ComVantorel_FerloAbstractFileSpecifier none(nullptr, Array{named("name")});
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.pathForFile(*data).isNull());
    // The text starts as "../report 7". The slash becomes a colon and one leading stop is dropped,
    // which leaves ".:report 7", a single name inside the destination.
    const ComVantorel_FerloAbstractFileSpecifier dots(destination, Array{QStringLiteral("../"), named("name")});
    // No literal or value leaves the destination folder.
    EXPECT_EQ(dots.pathForFile(*data), destination->path() + QStringLiteral("/.:report 7"));

    platform::Error error;
    const QByteArray archive = platform::KeyedArchiver::archivedData(
        Value(std::make_shared<ComVantorel_FerloAbstractFileSpecifier>(destination, Array{named("name")})), &error);
    // The archived specifier contains its folder, so the folder classes must be allowed along with
    // the specifier's own class.
    QStringList allowed = ComVantorel_FerloFolder::archiveClasses();
    allowed << ComVantorel_FerloAbstractFileSpecifier::archivedClassName();
    const auto back
        = platform::KeyedUnarchiver::unarchivedObject(archive, allowed, &error).as<ComVantorel_FerloAbstractFileSpecifier>();
    ASSERT_TRUE(back) << error.description.toStdString();
    EXPECT_EQ(back->pathForFile(*data), destination->path() + QStringLiteral("/report 7"));
}
