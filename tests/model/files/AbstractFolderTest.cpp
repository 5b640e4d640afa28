#include "FolderFixture.h"

#include "model/files/ConcreteFolder.h"
#include "model/files/CurrentFolder.h"
#include "model/files/FileLocation.h"
#include "model/files/MonitoredFolder.h"
#include "model/files/OriginalFolder.h"
#include "model/files/ParentFolder.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

using AbstractFolderTest = FolderFixture;

TEST_F(AbstractFolderTest, EachResolvesToItsPlaceForTheFile)
{
    const QString watched = makeFolder(QStringLiteral("Watched"));
    const QString sorted = makeFolder(QStringLiteral("Watched/Sorted"));

    // A file that an earlier action of the run moved from Watched to Sorted.
    ComVantorel_FerloFileLocation moved;
    moved.path = sorted + QStringLiteral("/a.txt");
    moved.directory = sorted;
    moved.originalDirectory = watched;
    moved.watchedDirectory = watched;

    ComVantorel_FerloFileLocation atRoot;
    atRoot.path = QStringLiteral("/a.txt");
    atRoot.directory = QStringLiteral("/");

    ComVantorel_FerloFileLocation relative;
    relative.path = QStringLiteral("a.txt");
    relative.directory = QStringLiteral("here");
    relative.originalDirectory = QStringLiteral("here");

    ComVantorel_FerloFileLocation gone = moved;
    gone.directory = work + QStringLiteral("/gone/deeper");

    struct Case {
        const char* what;
        ComVantorel_FerloFolder::Ptr folder;
        const ComVantorel_FerloFileLocation& file;
        QString expected; // empty: no folder
    };
    const Case cases[] = {
        {"current: where the file is now", Folder::currentFolder(), moved, sorted},
        {"original: where the run first saw it", Folder::originalFolder(), moved, watched},
        {"parent: above the current folder", Folder::parentFolder(), moved, watched},
        {"monitored: the watched folder", Folder::monitoredFolder(), moved, watched},
        {"parent of a file in /", Folder::parentFolder(), atRoot, QStringLiteral("/")},
        {"current of a file in /", Folder::currentFolder(), atRoot, QStringLiteral("/")},
        {"monitored without a watched folder", Folder::monitoredFolder(), atRoot, {}},
        {"original without an original folder", Folder::originalFolder(), atRoot, {}},
        {"relative current folder", Folder::currentFolder(), relative, {}},
        {"relative parent folder", Folder::parentFolder(), relative, {}},
        {"current folder gone", Folder::currentFolder(), gone, {}},
    };
    for (const Case& c : cases) {
        const Folder::Ptr resolved = c.folder->concreteFolderForFile(c.file);
        EXPECT_EQ(resolved ? resolved->path() : QString(), c.expected) << c.what;
        if (resolved) {
            EXPECT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(resolved)) << c.what;
            EXPECT_FALSE(resolved->isRegistered()) << c.what;
        }
    }

    const Folder::Ptr once = Folder::currentFolder()->concreteFolderForFile(moved);
    const Folder::Ptr twice = Folder::currentFolder()->concreteFolderForFile(moved);
    EXPECT_NE(once, twice);
    EXPECT_TRUE(once->isEqual(*twice));
}

TEST_F(AbstractFolderTest, TheyHaveNoPlaceOfTheirOwnAndAreAlwaysValid)
{
    struct Case {
        Folder::Ptr folder;
        const char* identifier;
        const char* displayName;
    };
    const Case cases[] = {
        {Folder::parentFolder(), "parent", "enclosing folder"},
        {Folder::currentFolder(), "current", "current folder"},
        {Folder::originalFolder(), "original", "original folder"},
        {Folder::monitoredFolder(), "monitored", "monitored folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const Folder& f = *c.folder;
        EXPECT_EQ(f.identifier(), QLatin1String(c.identifier));
        EXPECT_EQ(f.displayName(), QLatin1String(c.displayName));
        EXPECT_EQ(f.path(), QString());
        EXPECT_EQ(f.allPaths(), QStringList());
        EXPECT_TRUE(f.isAbstractFolder());
        EXPECT_TRUE(f.isValid());
        EXPECT_TRUE(f.isSchedulable());
        EXPECT_TRUE(f.isAccessible());
        EXPECT_FALSE(f.isBrowserDownloadFolder());
        EXPECT_FALSE(f.hasMultiplePaths());
        EXPECT_FALSE(f.icon().isEmpty());
        EXPECT_EQ(Folder::folderWithIdentifier(QLatin1String(c.identifier)), c.folder);
    }
}

TEST_F(AbstractFolderTest, AnArchivedDestinationDecodesToTheSingleton)
{
    const auto monitored = Folder::monitoredFolder();
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(monitored), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toString().toStdString();
    const platform::Value decoded = platform::KeyedUnarchiver::unarchivedObject(data, Folder::archiveClasses(), &error);
    EXPECT_EQ(decoded.as<ComVantorel_FerloMonitoredFolder>(), monitored);
}
