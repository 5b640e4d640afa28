// What one pass's file data objects share about their folders: links of the
// parent folders resolved once per folder and pass, file-system facts once
// per device, and nothing kept from one pass to the next.

#include "model/files/Array.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/FolderFacts.h"
#include "model/files/String.h"
#include "platform/core/Value.h"
#include "platform/files/FileAnnotations.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using FileData = ComVantorel_FerloFileData;
using Facts = ComVantorel_FerloFolderFacts;

class FolderFactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("first")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("second")));
        ASSERT_TRUE(QFile::link(path("first"), path("link")));
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }

    void write(const QString& relative, const QByteArray& contents) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    void pointLinkAt(const QString& target) const
    {
        ASSERT_TRUE(QFile::remove(path("link")));
        ASSERT_TRUE(QFile::link(path(target), path("link")));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(FolderFactsTest, APassResolvesEachFolderOnceAndTheNextPassAfresh)
{
    const auto pass = std::make_shared<Facts>();
    EXPECT_EQ(FileData::fileDataWithPath(path("link/a.txt"), pass)->path(), path("first/a.txt"));
    // The last component stays as it is: a link is still the link.
    EXPECT_EQ(FileData::fileDataWithPath(path("link"), pass)->path(), path("link"));
    EXPECT_EQ(pass->resolvingParentLinks(path("first/../link/./b.txt")), path("first/b.txt"));

    pointLinkAt(QStringLiteral("second"));
    // Within the pass the folder is what it was found to be.
    EXPECT_EQ(FileData::fileDataWithPath(path("link/b.txt"), pass)->path(), path("first/b.txt"));
    // A new pass, and an object of no pass, find the link as it is now.
    const auto next = std::make_shared<Facts>();
    EXPECT_EQ(FileData::fileDataWithPath(path("link/b.txt"), next)->path(), path("second/b.txt"));
    EXPECT_EQ(FileData::fileDataWithPath(path("link/b.txt"))->path(), path("second/b.txt"));
    EXPECT_EQ(Facts::resolvingParentLinksUncached(path("link/b.txt")), path("second/b.txt"));
    // Paths without a folder to resolve are only standardized.
    EXPECT_EQ(next->resolvingParentLinks(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(next->resolvingParentLinks(QStringLiteral("relative")), QStringLiteral("relative"));
}

TEST_F(FolderFactsTest, ObjectsMadeFromAPassObjectShareItsFacts)
{
    const auto pass = std::make_shared<Facts>();
    write(QStringLiteral("first/a.txt"), "a\n");
    const auto file = FileData::fileDataWithPath(path("first/a.txt"), pass);
    const platform::Dictionary context{{FileData::ContextKeys::processTime, platform::Date(7e8)}};
    file->setExecutionContext(context);
    EXPECT_EQ(file->folderFacts(), pass);
    EXPECT_EQ(file->copyFileData()->folderFacts(), pass);
    EXPECT_EQ(file->enclosingFolderSharingContext(context)->folderFacts(), pass);
    EXPECT_EQ(FileData::fileDataWithPath(path("first/a.txt"))->folderFacts(), nullptr);

    // The date added comes out the same with the pass's file-system facts
    // as worked out for the file alone.
    const auto alone = FileData::fileDataWithPath(path("first/a.txt"));
    alone->setExecutionContext(context);
    EXPECT_EQ(file->dateAdded()->dateValue(), alone->dateAdded()->dateValue());
    EXPECT_EQ(pass->folderDatesTellArrivals(path("first"), 1), Facts::folderDatesTellArrivalsUncached(path("first")));
    // A device asked for again needs no folder: its path is not made.
    int made = 0;
    const auto folder = [&] {
        ++made;
        return path("first");
    };
    EXPECT_EQ(pass->folderDatesTellArrivals(2, folder), Facts::folderDatesTellArrivalsUncached(path("first")));
    EXPECT_EQ(pass->folderDatesTellArrivals(2, folder), pass->folderDatesTellArrivals(1, folder));
    EXPECT_EQ(made, 1);
}

TEST_F(FolderFactsTest, AFileChangedBetweenPassesIsSeenByTheNextPass)
{
    const QMimeDatabase database;
    write(QStringLiteral("first/notes"), "plain words\n");
    const auto before = FileData::fileDataWithPath(path("first/notes"), std::make_shared<Facts>());
    EXPECT_EQ(before->size(), 12u);
    EXPECT_EQ(before->kind()->stringValue(), database.mimeTypeForName(QStringLiteral("text/plain")).comment());

    // A name that does not tell the type: the new content is looked at again.
    write(QStringLiteral("first/notes"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    const auto after = FileData::fileDataWithPath(path("first/notes"), std::make_shared<Facts>());
    EXPECT_EQ(after->size(), 15u);
    EXPECT_EQ(after->kind()->stringValue(), database.mimeTypeForName(QStringLiteral("application/pdf")).comment());
    EXPECT_EQ(after->contentTypes()->strings().value(0), QStringLiteral("com.adobe.pdf"));
}

// An object lists its item's annotations once; what it writes itself it
// reads back, and what others write is seen by the next pass's object.
TEST_F(FolderFactsTest, AnnotationsAreListedOncePerObject)
{
    write(QStringLiteral("first/a.txt"), "a\n");
    const auto file = FileData::fileDataWithPath(path("first/a.txt"), std::make_shared<Facts>());
    EXPECT_TRUE(file->tags()->strings().isEmpty());
    EXPECT_EQ(file->labelColor(), 0u);
    EXPECT_EQ(file->finderComment()->stringValue(), QString());

    file->setTags({QStringLiteral("Red"), QStringLiteral("Work")});
    ASSERT_TRUE(file->setLabelColor(2));
    EXPECT_EQ(file->tags()->strings(), QStringList({QStringLiteral("Red"), QStringLiteral("Work")}));
    EXPECT_EQ(file->labelColor(), 2u);

    ASSERT_TRUE(platform::FileAnnotations::setComment(path("first/a.txt"), QStringLiteral("noted"), nullptr));
    const auto next = FileData::fileDataWithPath(path("first/a.txt"), std::make_shared<Facts>());
    EXPECT_EQ(next->finderComment()->stringValue(), QStringLiteral("noted"));
    EXPECT_EQ(next->tags()->strings(), QStringList({QStringLiteral("Red"), QStringLiteral("Work")}));
    // Dropping the object's caches reads the item again.
    ASSERT_TRUE(platform::FileAnnotations::setTags(path("first/a.txt"), {QStringLiteral("Blue")}, nullptr));
    file->invalidateCachedData();
    EXPECT_EQ(file->tags()->strings(), QStringList({QStringLiteral("Blue")}));
}
