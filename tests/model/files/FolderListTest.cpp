#include "FolderFixture.h"

#include "model/files/ChromeDownloadFolder.h"
#include "model/files/Common.h"
#include "model/files/ConcreteFolder.h"
#include "model/files/ParentFolder.h"
#include "model/files/SafariDownloadFolder.h"
#include "model/files/SmartFolder.h"
#include "model/files/TrashFolder.h"
#include "model/files/UnavailableFolder.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/core/PropertyList.h"

namespace {

using Common = ComVantorel_FerloCommon;

QList<ComVantorel_FerloFolder::Ptr> foldersOf(const platform::Array& array)
{
    QList<ComVantorel_FerloFolder::Ptr> folders;
    for (const platform::Value& item : array)
        folders.append(item.as<ComVantorel_FerloFolder>());
    return folders;
}

// The archive with its classes renamed, as an older version of the system
// (or another program) wrote it.
QByteArray renamedClasses(const QByteArray& data, const QHash<QString, QString>& renames)
{
    const platform::Dictionary archive = platform::PropertyList::read(data).toDictionary();
    for (const platform::Value& object : archive[QStringLiteral("$objects")].toArray()) {
        platform::Dictionary entry = object.toDictionary();
        const QString name = entry[QStringLiteral("$classname")].toString();
        if (!object.isDictionary() || !renames.contains(name))
            continue;
        entry.setValue(QStringLiteral("$classname"), renames.value(name));
        platform::Array classes = entry[QStringLiteral("$classes")].toArray();
        for (qsizetype i = 0; i < classes.count(); ++i)
            classes.replace(i, renames.value(classes.at(i).toString(), classes.at(i).toString()));
    }
    return platform::PropertyList::write(archive, platform::PropertyListFormat::Binary);
}

QByteArray renamedClass(const QByteArray& data, const QString& from, const QString& to)
{
    return renamedClasses(data,
                          {{from, to}, {ComVantorel_FerloFolder::archivedClassName(), QStringLiteral("FerloFolder")}});
}

} // namespace

class FolderListTest : public FolderFixture {
protected:
    std::shared_ptr<platform::PreferenceDomain> preferences() const { return Common::preferences(); }

    // A fresh start of the folder family, as another program reading the list.
    platform::Array reread()
    {
        Folder::resetProcessState();
        return Common::sourceFolders();
    }

    void installChrome()
    {
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Downloads")));
        writeConfig(QStringLiteral("google-chrome/Default/Preferences"), "{}");
    }
};

TEST_F(FolderListTest, WatchedFoldersRoundTripThroughThePreferences)
{
    EXPECT_EQ(Common::sourceFolders().count(), 0);
    const QString search = work + QStringLiteral("/Recent.savedSearch");
    ASSERT_TRUE(writeFile(search, "query"));
    const Folder::Ptr documents = Folder::sourceFolderWithPath(makeFolder(QStringLiteral("Documents")));
    const Folder::Ptr recent = Folder::sourceFolderWithPath(search);
    documents->setNeedsPolling(true);
    const platform::Array written{documents, recent, Folder::trashFolder(), Folder::safariDownloadFolder()};
    ASSERT_TRUE(Common::writeSourceFolders(written));
    EXPECT_EQ(preferences()->arrayValue(Common::sourceDirectoriesKey).count(), 4);

    const QList<Folder::Ptr> read = foldersOf(reread());
    ASSERT_EQ(read.size(), 4);
    EXPECT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(read[0]));
    EXPECT_TRUE(read[0]->isEqual(*documents));
    EXPECT_EQ(read[0]->identifier(), documents->identifier());
    EXPECT_TRUE(read[0]->needsPolling());
    EXPECT_TRUE(read[1]->isSmartFolder());
    EXPECT_EQ(read[1]->identifier(), recent->identifier());
    EXPECT_EQ(read[2], Folder::trashFolder());
    EXPECT_EQ(read[3], Folder::safariDownloadFolder()) << "decoded to the singleton";
    for (const Folder::Ptr& folder : read)
        EXPECT_EQ(Folder::folderWithIdentifier(folder->identifier()), folder)
            << folder->debugDescription().toStdString();

    // Reading again in the same process gives the same objects.
    const QList<Folder::Ptr> again = foldersOf(Common::sourceFolders());
    EXPECT_EQ(again, read);

    // The quick list is a list of its own.
    ASSERT_TRUE(Common::writeDestinationFoldersQuicklist(platform::Array{Folder::parentFolder()}));
    EXPECT_EQ(foldersOf(Common::destinationFoldersQuicklist()), QList<Folder::Ptr>{Folder::parentFolder()});
    EXPECT_EQ(Common::sourceFolders().count(), 4);
}

TEST_F(FolderListTest, WritingTheWatchedFoldersLowersTheirDirtyFlags)
{
    const QString inbox = makeFolder(QStringLiteral("Inbox"));
    const Folder::Ptr folder = Folder::sourceFolderWithPath(inbox);
    ASSERT_TRUE(QDir().rename(inbox, work + QStringLiteral("/Renamed")));
    ASSERT_EQ(folder->path(), work + QStringLiteral("/Renamed"));
    ASSERT_TRUE(folder->isDirty());

    ASSERT_TRUE(Common::writeDestinationFoldersQuicklist(platform::Array{folder}));
    EXPECT_TRUE(folder->isDirty()) << "the quick list leaves the flags alone";
    ASSERT_TRUE(Common::writeSourceFolders(platform::Array{folder}));
    EXPECT_FALSE(folder->isDirty());
    EXPECT_EQ(foldersOf(reread()).value(0)->path(), work + QStringLiteral("/Renamed"));
}

TEST_F(FolderListTest, AFailedWriteIsReportedAndKeepsTheDirtyFlags)
{
    const QString inbox = makeFolder(QStringLiteral("Inbox"));
    const Folder::Ptr folder = Folder::sourceFolderWithPath(inbox);
    ASSERT_TRUE(QDir().rename(inbox, work + QStringLiteral("/Renamed")));
    ASSERT_EQ(folder->path(), work + QStringLiteral("/Renamed"));
    ASSERT_TRUE(folder->isDirty());
    ASSERT_TRUE(writeFile(preferences()->filePath(), "not a property list"));
    EXPECT_FALSE(Common::writeSourceFolders(platform::Array{folder}));
    EXPECT_TRUE(folder->isDirty());
    EXPECT_FALSE(Common::writeSourceFolders(platform::Array{folder, QStringLiteral("not a folder")}))
        << "a list that cannot be archived whole is not written";
}

TEST_F(FolderListTest, AnUndecodableItemIsLeftOutAndTheOthersKeepTheirOrder)
{
    const Folder::Ptr first = Folder::folderWithPath(makeFolder(QStringLiteral("First")));
    const Folder::Ptr third = Folder::folderWithPath(makeFolder(QStringLiteral("Third")));
    const platform::Array archives = Common::archiveFolders(platform::Array{first, third});
    ASSERT_EQ(archives.count(), 2);

    const auto alias = std::static_pointer_cast<ComVantorel_FerloConcreteFolder>(first)->alias();
    const QByteArray aliasOnly = platform::KeyedArchiver::archivedData(platform::Value(alias));
    struct Case {
        const char* what;
        platform::Value middle;
    };
    const Case cases[] = {
        {"garbage bytes", QByteArray("garbage")},
        {"a string", QStringLiteral("not data")},
        {"an archive of something else", aliasOnly},
        {"an unknown class",
         renamedClasses(archives.at(0).toData(),
                        {{QStringLiteral("ComVantorel_FerloConcreteFolder"), QStringLiteral("SomeoneElsesFolder")},
                         {QStringLiteral("ComVantorel_FerloFolder"), QStringLiteral("SomeoneElsesBase")}})},
    };
    for (const Case& c : cases) {
        const auto read = Common::unarchiveFolders(platform::Array{archives.at(0), c.middle, archives.at(1)});
        ASSERT_TRUE(read) << c.what;
        const QList<Folder::Ptr> folders = foldersOf(*read);
        ASSERT_EQ(folders.size(), 2) << c.what;
        EXPECT_TRUE(folders[0]->isEqual(*first)) << c.what;
        EXPECT_TRUE(folders[1]->isEqual(*third)) << c.what;
    }
    EXPECT_FALSE(Common::unarchiveFolders(platform::Value()));
    EXPECT_EQ(Common::unarchiveFolders(QStringLiteral("not a list"))->count(), 0);
    EXPECT_FALSE(Folder::sourceMode()) << "switched off again";
}

TEST_F(FolderListTest, AnUnavailableFolderIsKeptAcrossALoadAndASave)
{
    installChrome();
    const auto chrome = Folder::chromeDownloadFolder();
    ASSERT_TRUE(chrome);
    chrome->setPaused(true);
    const Folder::Ptr photos = Folder::sourceFolderWithPath(makeFolder(QStringLiteral("Photos")));
    ASSERT_TRUE(Common::writeSourceFolders(platform::Array{Folder::safariDownloadFolder(), chrome, photos}));
    const platform::Array stored = preferences()->arrayValue(Common::sourceDirectoriesKey);

    // Another machine, without Chrome.
    QDir(base + QStringLiteral("/config/google-chrome")).removeRecursively();
    const QList<Folder::Ptr> read = foldersOf(reread());
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0], Folder::safariDownloadFolder());
    const auto kept = std::dynamic_pointer_cast<ComVantorel_FerloUnavailableFolder>(read[1]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->identifier(), QStringLiteral("chrome"));
    EXPECT_EQ(kept->displayName(), QStringLiteral("Chrome Download Folder"));
    EXPECT_TRUE(kept->isPaused());
    EXPECT_FALSE(kept->isValid());
    EXPECT_FALSE(kept->isSchedulable());
    EXPECT_EQ(kept->path(), QString());
    EXPECT_EQ(kept->icon(), Folder::invalidFolderIcon());
    EXPECT_FALSE(Folder::chromeDownloadFolder());
    EXPECT_FALSE(Folder::folderWithIdentifier(QStringLiteral("chrome")));

    ASSERT_TRUE(Common::writeSourceFolders(platform::Array{read[0], read[1], read[2]}));
    EXPECT_TRUE(preferences()->arrayValue(Common::sourceDirectoriesKey).isEqual(stored))
        << "written back byte for byte";

    // Unpaused here, then read where Chrome is: the change is kept.
    kept->setPaused(false);
    ASSERT_TRUE(Common::writeSourceFolders(platform::Array{read[0], read[1], read[2]}));
    installChrome();
    const QList<Folder::Ptr> back = foldersOf(reread());
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1], Folder::chromeDownloadFolder());
    EXPECT_FALSE(back[1]->isPaused());
}

TEST_F(FolderListTest, SpecialFoldersTakeTheListsFlagsButNotThoseOfOtherArchives)
{
    Folder::trashFolder()->setPaused(true);
    Folder::safariDownloadFolder()->setNeedsPolling(true);
    ASSERT_TRUE(Common::writeSourceFolders(platform::Array{Folder::trashFolder(), Folder::safariDownloadFolder()}));
    const platform::Array quietTrash = Common::archiveFolders(platform::Array{Folder::trashFolder()});

    const QList<Folder::Ptr> read = foldersOf(reread());
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(Folder::trashFolder()->isPaused());
    EXPECT_FALSE(Folder::trashFolder()->needsPolling());
    EXPECT_TRUE(Folder::safariDownloadFolder()->needsPolling());

    // An action's destination archived while the Trash was not paused.
    Folder::trashFolder()->setPaused(false);
    const platform::Array destination = Common::archiveFolders(platform::Array{Folder::trashFolder()});
    Folder::trashFolder()->setPaused(true);
    platform::Error error;
    const platform::Value decoded = platform::KeyedUnarchiver::unarchivedObject(
        destination.at(0).toData(), Folder::archiveClasses(), &error);
    EXPECT_EQ(decoded.as<Folder>(), Folder::trashFolder());
    EXPECT_TRUE(Folder::trashFolder()->isPaused()) << "only a watched-folder list sets the flags";
    EXPECT_EQ(quietTrash.count(), 1);
}

TEST_F(FolderListTest, OlderClassNamesStillDecode)
{
    const Folder::Ptr concrete = Folder::folderWithPath(makeFolder(QStringLiteral("Old")));
    const platform::Array archives = Common::archiveFolders(platform::Array{concrete, Folder::trashFolder(),
                                                                            Folder::safariDownloadFolder()});
    const platform::Array legacy{
        renamedClass(archives.at(0).toData(), QStringLiteral("ComVantorel_FerloConcreteFolder"),
                     QStringLiteral("FerloConcreteFolder")),
        renamedClass(archives.at(1).toData(), QStringLiteral("ComVantorel_FerloTrashFolder"),
                     QStringLiteral("FerloTrashFolder")),
        renamedClass(archives.at(2).toData(), QStringLiteral("ComVantorel_FerloSafariDownloadFolder"),
                     QStringLiteral("FerloSafariDownloadFolder")),
    };
    ASSERT_TRUE(preferences()->setValue(Common::sourceDirectoriesKey, legacy));
    const QList<Folder::Ptr> read = foldersOf(reread());
    ASSERT_EQ(read.size(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(read[0]));
    EXPECT_TRUE(read[0]->isEqual(*concrete));
    EXPECT_EQ(read[1], Folder::trashFolder());
    EXPECT_EQ(read[2], Folder::safariDownloadFolder());
}
