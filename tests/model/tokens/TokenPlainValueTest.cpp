// A token reads the names, extensions and dates of the file data it renders
// without the wrappers a condition gets: what it reads must be what the
// wrapper holds, for every kind of name and for an item that is gone.

#include "model/files/FileData.h"
#include "model/files/ValueWrapper.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Array;
using platform::Value;
using Filename = ComVantorel_FerloFilenameFormatToken;

namespace {

const char* const plainKeys[] = {
    "name", "displayName", "extension", "displayBasename", "displayExtension", "displaySmartExtension",
    "creationDate", "dateCreated", "modificationDate", "dateModified",
    // Read through the wrapper, as before.
    "basename", "path", "dateAdded",
};

QString made(const QString& folder, const QString& name, bool isFolder)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (isFolder) {
        QDir().mkpath(path);
    } else {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    return path;
}

} // namespace

TEST(TokenPlainValueTest, PlainReadsAnswerWhatTheWrappersHold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        bool isFolder;
        bool removed;
    } items[] = {
        {"report.pdf", false, false},   {"archive.tar.gz", false, false}, {"no extension", false, false},
        {".hidden", false, false},      {"trailing.", false, false},      {"a:b.txt", false, false},
        {"folder.app", true, false},    {"gone.pdf", false, true},
    };
    for (const auto& item : items) {
        const QString path = made(dir.path(), QString::fromUtf8(item.name), item.isFolder);
        if (item.removed) {
            ASSERT_TRUE(QFile::remove(path));
        }
        for (const char* key : plainKeys) {
            SCOPED_TRACE(std::string(item.name) + " / " + key);
            const auto reader = ComVantorel_FerloFileData::attributeReader(QString::fromLatin1(key));
            // Separate objects: neither read may lean on what the other kept.
            const Value wrapped = ComVantorel_FerloFileData::fileDataWithPath(path)->valueForKey(reader);
            const Value plain = ComVantorel_FerloFileData::fileDataWithPath(path)->plainValueForKey(reader);
            EXPECT_FALSE(plain.as<ComVantorel_FerloValueWrapper>());
            const Value expected = ComVantorel_FerloValueWrapper::unwrapped(wrapped);
            EXPECT_EQ(plain.type(), expected.type());
            EXPECT_EQ(plain.description(), expected.description());
            if (plain.isString()) {
                EXPECT_EQ(plain.toString().isNull(), expected.toString().isNull());
            }
        }
    }
}

TEST(TokenPlainValueTest, TokensRenderTheNamesAndDatesTheyRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        const char* token;
        QString expected;
    } cases[] = {
        {"scan 0042.pdf", "name", QStringLiteral("scan 0042")},
        {"scan 0042.pdf", "extension", QStringLiteral(".pdf")},
        {"notes", "extension", QString()},
        {"a:b.txt", "name", QStringLiteral("a/b")},
        {".profile", "name", QStringLiteral(".profile")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.token);
        const QString path = made(dir.path(), QString::fromUtf8(c.name), false);
        const auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
        const Array pattern{Filename::tokenWithName(QString::fromLatin1(c.token))};
        EXPECT_EQ(Filename::formattedStringFromTokens(pattern, Value(data), 0), c.expected);
    }
    // A date of an item that is gone reads as none, and renders as nothing.
    const QString gone = made(dir.path(), QStringLiteral("gone.txt"), false);
    const auto data = ComVantorel_FerloFileData::fileDataWithPath(gone);
    ASSERT_TRUE(QFile::remove(gone));
    const Array pattern{Filename::tokenWithName(QStringLiteral("dateModified"))};
    EXPECT_EQ(Filename::formattedStringFromTokens(pattern, Value(data), 0), QString());
}
