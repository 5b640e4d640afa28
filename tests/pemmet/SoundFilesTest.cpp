// The sound files of the sound theme folders: Ogg and WAV files in every
// theme and sub-folder, sorted by name, the walk bounded in depth and in
// number and never led round a loop of links.
#include "pemmet/SoundFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Sounds = ComVantorel_PemmetSoundFiles;

class SoundFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString make(const QString& path)
    {
        const QString full = dir.filePath(path);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return full;
    }
    static QStringList names(const QStringList& paths)
    {
        QStringList found;
        for (const QString& path : paths)
            found.append(QFileInfo(path).fileName());
        return found;
    }

    QTemporaryDir dir;
};

TEST_F(SoundFilesTest, SoundFilesOfEveryThemeAreFoundSortedByName)
{
    make(QStringLiteral("sounds/freedesktop/stereo/message.oga"));
    make(QStringLiteral("sounds/freedesktop/stereo/Bell.OGA"));
    make(QStringLiteral("sounds/freedesktop/index.theme"));
    make(QStringLiteral("sounds/alsa/Front_Center.wav"));
    make(QStringLiteral("sounds/retro/alarm.ogg"));
    make(QStringLiteral("sounds/a/b/c/d/e/too-deep.oga"));
    const QStringList found = Sounds::inFolders({dir.filePath(QStringLiteral("sounds")), dir.filePath(QStringLiteral("gone"))});
    EXPECT_EQ(names(found), (QStringList{"alarm.ogg", "Bell.OGA", "Front_Center.wav", "message.oga"}));
    EXPECT_TRUE(QFileInfo(found.first()).isAbsolute());
}

TEST_F(SoundFilesTest, ALoopOfLinksAndAHugeFolderEnd)
{
    make(QStringLiteral("sounds/theme/first.oga"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("sounds")), dir.filePath(QStringLiteral("sounds/theme/loop"))));
    EXPECT_EQ(names(Sounds::inFolders({dir.filePath(QStringLiteral("sounds"))})), QStringList{"first.oga"});

    for (int i = 0; i < Sounds::maxFiles + 20; ++i)
        make(QStringLiteral("many/sound-%1.wav").arg(i));
    EXPECT_EQ(Sounds::inFolders({dir.filePath(QStringLiteral("many"))}).size(), Sounds::maxFiles);
}

} // namespace
