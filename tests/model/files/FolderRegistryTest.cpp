#include "FolderFixture.h"

#include "model/files/ConcreteFolder.h"
#include "model/files/CurrentFolder.h"
#include "model/files/MailDownloadFolder.h"
#include "model/files/MonitoredFolder.h"
#include "model/files/OriginalFolder.h"
#include "model/files/ParentFolder.h"
#include "model/files/SafariDownloadFolder.h"
#include "model/files/SmartFolder.h"
#include "model/files/TrashFolder.h"

#include "platform/core/Value.h"
#include "platform/files/NativePath.h"

#include <sys/stat.h>

namespace {

QString deviceAndInode(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(platform::NativePath::encode(path).constData(), &info), 0);
    return QStringLiteral("%1-%2").arg(static_cast<long>(info.st_dev)).arg(static_cast<unsigned long>(info.st_ino));
}

} // namespace

using FolderRegistryTest = FolderFixture;

TEST_F(FolderRegistryTest, IdentifiersAreDeviceAndInodeWithACounterWhenTaken)
{
    const QString photos = makeFolder(QStringLiteral("Photos"));
    const QString base = deviceAndInode(photos);

    const Folder::Ptr unregistered = Folder::folderWithPath(photos);
    ASSERT_TRUE(unregistered);
    EXPECT_EQ(unregistered->identifier(), base);
    EXPECT_FALSE(unregistered->isRegistered());

    const Folder::Ptr watched = Folder::sourceFolderWithPath(photos);
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->identifier(), base);
    EXPECT_TRUE(watched->isRegistered());

    // Made while the plain identifier is registered: a counter, and the
    // folder stays unregistered, so the next one gets the same identifier.
    struct Step {
        const char* what;
        bool registerIt;
        QString expected;
    };
    const Step steps[] = {
        {"first counter", false, base + QStringLiteral("-0")},
        {"unregistered, so again -0", true, base + QStringLiteral("-0")},
        {"-0 now registered too", false, base + QStringLiteral("-1")},
    };
    for (const Step& step : steps) {
        const Folder::Ptr folder = Folder::folderWithPath(photos);
        ASSERT_TRUE(folder) << step.what;
        EXPECT_EQ(folder->identifier(), step.expected) << step.what;
        EXPECT_FALSE(folder->isRegistered()) << step.what;
        if (step.registerIt)
            Folder::registerIdentifierForFolder(folder);
    }
}

TEST_F(FolderRegistryTest, AFolderWhoseIdentifierCannotBeMadeIsRefused)
{
    ASSERT_TRUE(writeFile(work + QStringLiteral("/plain.txt"), "x"));
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"missing folder", work + QStringLiteral("/gone")},
        {"below a plain file", work + QStringLiteral("/plain.txt/inside")},
        {"name too long", work + QLatin1Char('/') + QString(300, QLatin1Char('n'))},
        {"missing saved search", work + QStringLiteral("/lost.savedSearch")},
        {"empty path", QString()},
    };
    for (const Case& c : cases) {
        for (const bool source : {false, true}) {
            platform::Error error;
            const Folder::Ptr folder =
                source ? Folder::sourceFolderWithPath(c.path, &error) : Folder::folderWithPath(c.path, &error);
            EXPECT_FALSE(folder) << c.what << (source ? " (source)" : "");
            EXPECT_TRUE(error.isSet()) << c.what;
            EXPECT_TRUE(error.description.contains(QStringLiteral("Could not get attributes for file"))) << c.what;
        }
        EXPECT_FALSE(Folder::registeredFolderForPath(c.path)) << c.what;
    }
    EXPECT_FALSE(Folder::folderWithIdentifier(QString())) << "nothing is ever registered under an empty identifier";
}

TEST_F(FolderRegistryTest, SourceModeReusesOneObjectOutsideItFoldersAreEqualAndHashEqual)
{
    const QString music = makeFolder(QStringLiteral("Music"));
    const Folder::Ptr a = Folder::folderWithPath(music);
    const Folder::Ptr b = Folder::folderWithPath(music + QStringLiteral("/"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());

    const Folder::Ptr watched = Folder::sourceFolderWithPath(music);
    Folder::setSourceMode(true);
    EXPECT_EQ(Folder::folderWithPath(music), watched);
    EXPECT_EQ(Folder::folderWithPath(work + QStringLiteral("//./Music")), watched);
    Folder::setSourceMode(false);

    // Equal folders with different identifiers still hash alike, so a hashed
    // collection finds one by the other.
    const Folder::Ptr c = Folder::folderWithPath(music);
    EXPECT_NE(watched->identifier(), c->identifier());
    EXPECT_TRUE(watched->isEqual(*c));
    EXPECT_EQ(watched->hash(), c->hash());
    const platform::Array list{platform::Value(watched)};
    EXPECT_EQ(list.indexOf(platform::Value(c)), 0);

    EXPECT_EQ(Folder::registeredFolderForPath(music + QStringLiteral("/")), watched);
    EXPECT_EQ(Folder::folderWithIdentifier(watched->identifier()), watched);
    EXPECT_EQ(watched->copy(), watched) << "folders are shared, never copied";
    EXPECT_EQ(watched->allPaths(), QStringList{music});
}

TEST_F(FolderRegistryTest, SmartAndConcreteFoldersAreNeverEqual)
{
    ASSERT_TRUE(writeFile(work + QStringLiteral("/Recent.savedSearch"), "query"));
    const Folder::Ptr smart = Folder::folderWithPath(work + QStringLiteral("/Recent.savedSearch"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloSmartFolder>(smart));
    EXPECT_TRUE(smart->isSmartFolder());
    EXPECT_TRUE(smart->isRegistered()) << "saved searches always register";
    EXPECT_EQ(Folder::registeredFolderForPath(smart->path()), smart);

    const Folder::Ptr concrete = ComVantorel_FerloConcreteFolder::initWithPath(smart->path());
    ASSERT_TRUE(concrete);
    EXPECT_FALSE(concrete->isEqual(*smart));
    EXPECT_FALSE(smart->isEqual(*concrete));
    EXPECT_TRUE(smart->isEqual(*Folder::folderWithPath(smart->path())));
}

TEST_F(FolderRegistryTest, UnregisteringRemovesOnlyTheFoldersOwnEntries)
{
    const QString old = makeFolder(QStringLiteral("Old"));
    const Folder::Ptr first = Folder::sourceFolderWithPath(old);
    ASSERT_TRUE(first);

    // Another folder now registered under the same path (the place was made anew).
    const Folder::Ptr second = Folder::folderWithPath(old);
    Folder::registerFolder(second);
    Folder::unregisterFolder(first, old);
    EXPECT_FALSE(Folder::folderWithIdentifier(first->identifier()));
    EXPECT_EQ(Folder::registeredFolderForPath(old), second);

    Folder::unregisterFolder(second);
    EXPECT_FALSE(Folder::registeredFolderForPath(old));

    Folder::registerFolder(Folder::parentFolder());
    Folder::unregisterFolder(Folder::parentFolder(), QString());
    EXPECT_FALSE(Folder::folderWithIdentifier(QStringLiteral("parent"))) << "an empty path removes the identifier only";

    Folder::clearRegistry();
    EXPECT_FALSE(Folder::folderWithIdentifier(QStringLiteral("trash")));
}

TEST_F(FolderRegistryTest, SpecialFoldersAreRegisteredWhenMade)
{
    for (const char* identifier : {"trash", "mail", "parent", "current", "original", "monitored"})
        EXPECT_TRUE(Folder::folderWithIdentifier(QString::fromLatin1(identifier))) << identifier << " from the start";
    EXPECT_EQ(Folder::folderWithIdentifier(QStringLiteral("trash")), Folder::trashFolder());

    EXPECT_FALSE(Folder::folderWithIdentifier(QStringLiteral("safari")));
    const auto safari = Folder::safariDownloadFolder();
    EXPECT_EQ(Folder::folderWithIdentifier(QStringLiteral("safari")), safari);
    EXPECT_EQ(Folder::safariDownloadFolder(), safari) << "one per process";
    EXPECT_TRUE(safari->isRegistered());

    EXPECT_EQ(Folder::parentFolder()->allPaths(), QStringList());
    EXPECT_EQ(Folder::parentFolder()->copy(), Folder::parentFolder());
}

TEST_F(FolderRegistryTest, ARegisteredFolderOfAnotherClassIsNotReusedForAPath)
{
    const QString trashPath = Folder::trashFolder()->path();
    Folder::registerFolder(Folder::trashFolder());
    EXPECT_EQ(Folder::registeredFolderForPath(trashPath), Folder::trashFolder());
    const Folder::Ptr folder = Folder::sourceFolderWithPath(trashPath);
    ASSERT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(folder));
    EXPECT_EQ(Folder::registeredFolderForPath(trashPath), folder);
}
