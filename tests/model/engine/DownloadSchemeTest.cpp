// Incomplete downloads and duplicate names under the browsers' and the
// system's naming schemes.

#include "model/engine/RuleEngine.h"

#include "model/files/FileData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Engine = ComVantorel_FerloRuleEngine;

namespace {

TEST(DownloadSchemeTest, IncompleteDownloadsByExtensionAndCompanion)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Nothing is written to the file, so it has zero bytes, which is what makes movie.mp4 a
    // placeholder further down.
    const auto make = [&](const QString& name) {
        QFile file(temp.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return ComVantorel_FerloFileData::fileDataWithPath(file.fileName());
    };
    // The mode picks whose suffixes count: movie.mp4.part is partial under firefoxBit but not
    // under safariBit. The .ard_ft_x row passes no bit at all, so that name needs no browser's
    // scheme. The upper-case row shows the suffix matching without regard to case.
    const struct {
        const char* name;
        quint32 mode;
        bool partial;
    } cases[] = {
        {"setup.dmg.download", Engine::safariBit, true},   {"setup.dmg.download", Engine::chromeBit, false},
        {"setup.DMG.CRDOWNLOAD", Engine::chromeBit, true}, {".ard_ft_x", 0, true},
        {"movie.mp4.part", Engine::firefoxBit, true},      {"movie.mp4.part", Engine::safariBit, false},
        {"plain.txt", Engine::allNamingSchemes, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Engine::isPartialDownload(make(QString::fromUtf8(c.name)), nullptr, c.mode), c.partial) << c.name;

    // The zero-byte placeholder beside its ".part" is held while asked for its companion.
    const auto placeholder = make(QStringLiteral("movie.mp4"));
    // The companion found here is the movie.mp4.part that the table's rows left in the folder;
    // without those rows the placeholder would stand alone.
    std::shared_ptr<ComVantorel_FerloFileData> companion;
    EXPECT_TRUE(Engine::isPartialDownload(placeholder, &companion, Engine::firefoxBit));
    ASSERT_TRUE(companion);
    EXPECT_TRUE(companion->path().endsWith(QStringLiteral("movie.mp4.part")));
    EXPECT_FALSE(Engine::isPartialDownload(placeholder, nullptr, Engine::firefoxBit));
    // Cleared so that the next assertion can pass only if the second call sets it, this time going
    // from the .part file back to its placeholder.
    companion.reset();
    EXPECT_TRUE(Engine::isPartialDownload(make(QStringLiteral("movie.mp4.part")), &companion, Engine::firefoxBit));
    ASSERT_TRUE(companion);
    EXPECT_TRUE(companion->path().endsWith(QStringLiteral("/movie.mp4")));
}

TEST(DownloadSchemeTest, OriginalNamesOfDuplicates)
{
    const auto names = [](const char* name) {
        QStringList list = Engine::originalFilenamesForDupeFileName(QString::fromUtf8(name), Engine::allNamingSchemes);
        list.sort();
        return list;
    };
    // Two candidates, one keeping the space before the counter and one without it. Sorting puts
    // "Report .pdf" first, as a space orders before a dot.
    EXPECT_EQ(names("Report (1).pdf"), (QStringList{QStringLiteral("Report .pdf"), QStringLiteral("Report.pdf")}));
    EXPECT_EQ(names("Report-1.pdf"), QStringList{QStringLiteral("Report.pdf")});
    EXPECT_EQ(names("report-2.tar.gz"), QStringList{QStringLiteral("report.tar.gz")});
    EXPECT_EQ(names("a(2).tar.gz"), QStringList{QStringLiteral("a.tar.gz")});
    // The number and "copy" go together: "photo copy" is not offered as a step between.
    EXPECT_EQ(names("photo copy 2"), QStringList{QStringLiteral("photo")});
    EXPECT_EQ(names("photo copy.jpg"), QStringList{QStringLiteral("photo.jpg")});
    EXPECT_EQ(names("report 2.pdf"), QStringList{QStringLiteral("report.pdf")});
    EXPECT_TRUE(names("plain.txt").isEmpty());
}

} // namespace
