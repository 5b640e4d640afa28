#include "FolderFixture.h"

#include "model/files/ConcreteFolder.h"
#include "model/files/SmartFolder.h"

#include "pemmet/FileAlias.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"


namespace {

QByteArray archive(const ComVantorel_FerloFolder::Ptr& folder)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(folder), &error);
    EXPECT_FALSE(data.isEmpty()) << error.toString().toStdString();
    return data;
}

ComVantorel_FerloFolder::Ptr unarchive(const QByteArray& data)
{
    platform::Error error;
    const platform::Value value =
        platform::KeyedUnarchiver::unarchivedObject(data, ComVantorel_FerloFolder::archiveClasses(), &error);
    EXPECT_FALSE(error.isSet()) << error.toString().toStdString();
    return value.as<ComVantorel_FerloFolder>();
}

// The strings an archive holds.
QStringList archivedStrings(const QByteArray& data)
{
    QStringList strings;
    const platform::Dictionary root = platform::PropertyList::read(data).toDictionary();
    for (const platform::Value& object : root[QStringLiteral("$objects")].toArray())
        if (object.isString())
            strings.append(object.toString());
    return strings;
}

const QByteArray savedSearchOf(const QString& scope)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>scopes</key><array><string>"
        + scope.toUtf8() + "</string></array><key>query</key><dict/></dict></plist>\n";
}

} // namespace

using ConcreteFolderTest = FolderFixture;

TEST_F(ConcreteFolderTest, AFolderRenamedInPlaceIsFollowedAndRegisteredAnew)
{
    const QString inbox = makeFolder(QStringLiteral("Inbox"));
    const Folder::Ptr folder = Folder::sourceFolderWithPath(inbox);
    ASSERT_TRUE(folder);
    QStringList posted;
    observePathChanges(folder, &posted);

    const QString mailbox = work + QStringLiteral("/Mailbox");
    ASSERT_TRUE(QDir().rename(inbox, mailbox));
    EXPECT_EQ(folder->path(), mailbox);
    EXPECT_EQ(folder->path(), mailbox);
    EXPECT_EQ(posted, (QStringList{Folder::pathWillChangeNotification, Folder::pathDidChangeNotification}));
    EXPECT_EQ(Folder::folderWithIdentifier(folder->identifier()), folder);
    EXPECT_EQ(Folder::registeredFolderForPath(mailbox), folder);
    EXPECT_FALSE(Folder::registeredFolderForPath(inbox));
    EXPECT_TRUE(folder->isDirty()) << "the new place is to be written out";
    EXPECT_EQ(folder->displayName(), QStringLiteral("Mailbox"));
}

TEST_F(ConcreteFolderTest, AFolderMovedIntoATrashKeepsItsPathAndStaysRegistered)
{
    const QString volume = addVolume(QStringLiteral("stick"));
    struct Case {
        const char* what;
        QString folderPath;
    };
    const Case cases[] = {
        {"home Trash", makeFolder(QStringLiteral("Projects"))},
        {"a volume's Trash", volume + QStringLiteral("/Projects")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(c.folderPath));
        const Folder::Ptr folder = Folder::sourceFolderWithPath(c.folderPath);
        ASSERT_TRUE(folder);
        QStringList posted;
        observePathChanges(folder, &posted);

        platform::Error error;
        ASSERT_TRUE(pemmetThreadSafeManager().pemmetRecyclePath(c.folderPath, &error))
            << error.toString().toStdString();
        EXPECT_EQ(folder->path(), c.folderPath);
        EXPECT_TRUE(posted.isEmpty());
        EXPECT_FALSE(folder->isValid());
        EXPECT_FALSE(folder->isSchedulable());
        EXPECT_EQ(folder->icon(), Folder::invalidFolderIcon());
        // The helper and the worker still find it by identifier.
        EXPECT_EQ(Folder::folderWithIdentifier(folder->identifier()), folder);
        EXPECT_EQ(Folder::registeredFolderForPath(c.folderPath), folder);

        // A new folder at the old place: the folder binds to it.
        ASSERT_TRUE(QDir().mkpath(c.folderPath));
        EXPECT_TRUE(folder->isValid());
        EXPECT_EQ(folder->path(), c.folderPath);
        ASSERT_TRUE(QDir().rename(c.folderPath, c.folderPath + QStringLiteral(" renamed")));
        EXPECT_EQ(folder->path(), c.folderPath + QStringLiteral(" renamed"))
            << "follows the new folder, not the trashed one";
    }
}

TEST_F(ConcreteFolderTest, ASavedSearchIsFollowedOnlyWhileItKeepsItsExtension)
{
    const QString first = work + QStringLiteral("/Recent.savedSearch");
    ASSERT_TRUE(writeFile(first, savedSearchOf(work)));
    const Folder::Ptr folder = Folder::folderWithPath(first);
    ASSERT_TRUE(folder);

    const QString second = work + QStringLiteral("/Newest.savedSearch");
    ASSERT_TRUE(QFile::rename(first, second));
    EXPECT_EQ(folder->path(), second);
    EXPECT_TRUE(folder->isValid());

    const QString text = work + QStringLiteral("/Newest.txt");
    ASSERT_TRUE(QFile::rename(second, text));
    EXPECT_EQ(folder->path(), second);
    EXPECT_FALSE(folder->isValid());
}

TEST_F(ConcreteFolderTest, AFolderOnAnUnmountedVolumeIsValidButNeitherAccessibleNorSchedulable)
{
    const QString volume = addVolume(QStringLiteral("disk"));
    const QString photos = volume + QStringLiteral("/Photos");
    ASSERT_TRUE(QDir().mkpath(photos));
    const Folder::Ptr folder = Folder::folderWithPath(photos);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isAccessible());

    // Unmounted: the mount point is left empty.
    removeVolume(volume);
    ASSERT_TRUE(QDir().rename(photos, base + QStringLiteral("/elsewhere")));
    ComVantorel_PemmetFileAlias::invalidate();
    EXPECT_TRUE(folder->isValid());
    EXPECT_FALSE(folder->isAccessible());
    EXPECT_FALSE(folder->isSchedulable());
    EXPECT_EQ(folder->icon(), Folder::inaccessibleFolderIcon());
    EXPECT_EQ(folder->path(), photos);
}

TEST_F(ConcreteFolderTest, ArchivesKeepPathsBelowHomeWithATilde)
{
    const QString tilde = makeFolder(QStringLiteral("Tilde"));
    const Folder::Ptr folder = Folder::folderWithPath(tilde);
    folder->setPaused(true);
    const QByteArray data = archive(folder);
    EXPECT_TRUE(archivedStrings(data).contains(QStringLiteral("~/work/Tilde")));

    const Folder::Ptr decoded = unarchive(data);
    ASSERT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(decoded));
    EXPECT_EQ(decoded->path(), tilde);
    EXPECT_EQ(decoded->identifier(), folder->identifier());
    EXPECT_TRUE(decoded->isPaused());
    EXPECT_FALSE(decoded->needsPolling());
    EXPECT_TRUE(decoded->isEqual(*folder));
}

TEST_F(ConcreteFolderTest, DecodingTwiceGivesOneObjectInSourceModeAndEqualOnesOutside)
{
    const QByteArray concrete = archive(Folder::folderWithPath(makeFolder(QStringLiteral("Twice"))));
    const Folder::Ptr a = unarchive(concrete);
    const Folder::Ptr b = unarchive(concrete);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isRegistered());

    Folder::setSourceMode(true);
    const Folder::Ptr c = unarchive(concrete);
    const Folder::Ptr d = unarchive(concrete);
    Folder::setSourceMode(false);
    EXPECT_EQ(c, d);
    EXPECT_TRUE(c->isRegistered());

    ASSERT_TRUE(writeFile(work + QStringLiteral("/Search.savedSearch"), savedSearchOf(work)));
    const QByteArray smart = archive(Folder::folderWithPath(work + QStringLiteral("/Search.savedSearch")));
    EXPECT_EQ(unarchive(smart), unarchive(smart)) << "saved searches always reuse the registered one";
}

TEST_F(ConcreteFolderTest, ContentsListTheVisibleItemsOrTheSearchResults)
{
    const QString box = makeFolder(QStringLiteral("Box"));
    for (const char* name : {"b.txt", "a.txt", ".hidden"})
        ASSERT_TRUE(writeFile(box + QLatin1Char('/') + QLatin1String(name), "x"));
    const Folder::Ptr folder = Folder::folderWithPath(box);
    EXPECT_EQ(folder->contents(), (QStringList{box + QStringLiteral("/a.txt"), box + QStringLiteral("/b.txt")}));

    const QString search = work + QStringLiteral("/All.savedSearch");
    ASSERT_TRUE(writeFile(search, savedSearchOf(box)));
    EXPECT_EQ(Folder::folderWithPath(search)->contents(),
              (QStringList{box + QStringLiteral("/a.txt"), box + QStringLiteral("/b.txt")}));

    ASSERT_TRUE(writeFile(search, "not a saved search"));
    EXPECT_EQ(Folder::folderWithPath(search)->contents(), std::nullopt);
    ASSERT_TRUE(QDir(box).removeRecursively());
    EXPECT_EQ(folder->contents(), std::nullopt);
}

TEST_F(ConcreteFolderTest, ShowsItsNamePlaceAndIcon)
{
    const QString downloads = home + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    const auto folder = ComVantorel_FerloConcreteFolder::initWithPath(downloads);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->displayName(), QStringLiteral("Downloads"));
    EXPECT_EQ(folder->displayPath(), QStringLiteral("~/Downloads"));
    EXPECT_EQ(folder->displayContext(), QStringLiteral("home"));
    EXPECT_EQ(folder->icon(), QStringLiteral("folder-download"));
    EXPECT_TRUE(folder->isBrowserDownloadFolder()) << "the system's download folder";
    folder->setDisplayName(QStringLiteral("Trash"));
    EXPECT_EQ(folder->displayName(), QStringLiteral("Trash"));
    EXPECT_EQ(folder->description(), QStringLiteral("Trash"));

    const Folder::Ptr plain = Folder::folderWithPath(makeFolder(QStringLiteral("Plain")));
    EXPECT_EQ(plain->icon(), QStringLiteral("folder"));
    EXPECT_FALSE(plain->isBrowserDownloadFolder());

    // A path through a link stands for the folder it leads to.
    ASSERT_TRUE(QFile::link(work + QStringLiteral("/Plain"), work + QStringLiteral("/Shortcut")));
    EXPECT_EQ(Folder::folderWithPath(work + QStringLiteral("/Shortcut"))->path(), work + QStringLiteral("/Plain"));
}
