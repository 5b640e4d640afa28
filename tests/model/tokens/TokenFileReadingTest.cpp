// A token reads the file data through a reader of its key kept between
// renderings: whatever changes the key it reads (another alternate, another
// value key, a rename) is read at the next rendering, and the same token
// renders file data and dictionaries alike.

#include "model/files/FileData.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Token = ComVantorel_FerloFormatToken;
using Filename = ComVantorel_FerloFilenameFormatToken;

TEST(TokenFileReadingTest, EachRenderingReadsTheKeyTheTokenHasNow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString watched = dir.filePath(QStringLiteral("Watched"));
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/In")));
    const QString path = watched + QStringLiteral("/In/scan 0042.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
    data->setExecutionContext(Dictionary{{QStringLiteral("Watched Directory"), watched}});

    const Token::TokenPtr folder = Filename::tokenWithName(QStringLiteral("sourceFolder"));
    const Token::TokenPtr name = Filename::tokenWithName(QStringLiteral("name"));
    const Array pattern{folder, QStringLiteral(" "), name};
    const struct {
        const char* step;
        std::function<void()> change;
        Value object;
        QString expected;
    } steps[] = {
        {"folder name", [] {}, Value(data), QStringLiteral("In scan 0042")},
        {"again", [] {}, Value(data), QStringLiteral("In scan 0042")},
        {"full path", [&] { folder->setAlternateFormatIndex(2); }, Value(data),
         QString(watched + QStringLiteral("/In")).replace(QLatin1Char('/'), QLatin1Char(':')) + QStringLiteral(" scan 0042")},
        {"path from the watched folder", [&] { folder->setAlternateFormatIndex(1); }, Value(data),
         QStringLiteral(":In scan 0042")},
        {"another value key", [&] { name->setValueKey(QStringLiteral("displayExtension")); }, Value(data),
         QStringLiteral(":In pdf")},
        {"a dictionary", [] {},
         Value(Dictionary{{QStringLiteral("originalDirectoryRelativeToWatchedFolder"), QStringLiteral("Elsewhere")},
                          {QStringLiteral("displayExtension"), QStringLiteral("txt")}}),
         QStringLiteral("Elsewhere txt")},
        {"the file again", [] {}, Value(data), QStringLiteral(":In pdf")},
        {"the name as its key", [&] { name->setValueKey(QString()); name->setName(QStringLiteral("displayBasename")); },
         Value(data), QStringLiteral(":In scan 0042")},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(Filename::formattedStringFromTokens(pattern, s.object, 0x50), s.expected) << s.step;
    }
}
