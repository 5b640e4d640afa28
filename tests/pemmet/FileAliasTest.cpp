#include "SystemInfoFixture.h"

#include "pemmet/FileAlias.h"
#include "pemmet/PathSet.h"
#include "pemmet/Registration.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QFile>

#include <cerrno>
#include <functional>
#include <optional>

#include <sys/stat.h>

#include <unistd.h>

using Alias = ComVantorel_PemmetFileAlias;
using AliasPtr = std::shared_ptr<Alias>;
using platform::Value;

namespace {

bool makeFile(const QString& path) { return SystemInfoFixture::writeFile(path, "contents"); }
bool makeFolder(const QString& path) { return QDir().mkpath(path + QStringLiteral("/inside")); }
bool makeLink(const QString& path) { return QFile::link(QStringLiteral("/nowhere/at/all"), path); }

bool renamed(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Writes whatever fields a test gives under the alias's class name, to make
// archives that a real alias would never write.
class ForgedAlias final : public platform::Object {
public:
    explicit ForgedAlias(platform::Dictionary fields) : fields_(std::move(fields)) {}
    QString className() const override { return Alias::archivedClassName(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        for (const auto& [key, value] : fields_) {
            if (value.isInteger())
                coder.encodeInteger(key, value.toInteger());
            else
                coder.encodeObject(key, value);
        }
    }

private:
    platform::Dictionary fields_;
};

QByteArray forged(platform::Dictionary fields)
{
    pemmetRegisterClasses();
    return platform::KeyedArchiver::archivedData(Value(std::make_shared<ForgedAlias>(std::move(fields))));
}

} // namespace

using FileAliasTest = SystemInfoFixture;

TEST_F(FileAliasTest, FollowsARenameInPlaceOfEveryKindOfItem)
{
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {{"file", makeFile}, {"folder", makeFolder}, {"dangling link", makeLink}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString original = work + QStringLiteral("/") + QString::fromUtf8(c.name);
        const QString moved = original + QStringLiteral(" renamed");
        ASSERT_TRUE(c.make(original));
        const AliasPtr alias = Alias::fileAliasWithPath(original);
        ASSERT_TRUE(alias);
        EXPECT_EQ(alias->path(), original);
        EXPECT_FALSE(alias->isDirty());

        ASSERT_TRUE(renamed(original, moved));
        EXPECT_EQ(alias->path(), moved);
        EXPECT_EQ(alias->lastResolvedPath(), moved);
        EXPECT_TRUE(alias->isDirty());
        EXPECT_FALSE(alias->isInaccessible());
    }
}

// The one look of a caller about to use the item: an answer only where
// path() would answer the stored path without following anything, with the
// attributes of what stands there; otherwise nothing, and path() decides.
TEST_F(FileAliasTest, ALookInPlaceAnswersOnlyWhereNothingIsToBeFollowed)
{
    struct Case {
        const char* name;
        std::function<void(const QString& item)> change;
        bool inPlace;
        const char* pathAfter; // what path() answers then, relative to work ("" for none)
    };
    const QList<Case> cases{
        {"Untouched", [](const QString&) {}, true, "item"},
        {"RenamedInPlace", [](const QString& item) { ASSERT_TRUE(renamed(item, item + QStringLiteral("-2"))); },
         false, "item-2"},
        {"ReplacedInPlace",
         [](const QString& item) {
             ASSERT_TRUE(makeFolder(item + QStringLiteral("-new")));
             ASSERT_TRUE(QDir(item).removeRecursively());
             ASSERT_TRUE(renamed(item + QStringLiteral("-new"), item));
         },
         false, "item"},
        {"Removed", [](const QString& item) { ASSERT_TRUE(QDir(item).removeRecursively()); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = work + QStringLiteral("/item");
        for (const QString& path : {item, item + QStringLiteral("-2")})
            QDir(path).removeRecursively();
        ASSERT_TRUE(makeFolder(item));
        const AliasPtr alias = Alias::fileAliasWithPath(item);
        ASSERT_TRUE(alias);
        c.change(item);

        const std::optional<Alias::InPlace> look = alias->lookInPlace();
        EXPECT_EQ(look.has_value(), c.inPlace);
        if (look) {
            struct stat now {};
            ASSERT_EQ(::lstat(QFile::encodeName(item).constData(), &now), 0);
            EXPECT_EQ(look->path, item);
            EXPECT_EQ(look->attributes.stx_ino, now.st_ino);
            EXPECT_TRUE(S_ISDIR(look->attributes.stx_mode));
        }
        const QString expected = *c.pathAfter ? work + QLatin1Char('/') + QString::fromUtf8(c.pathAfter) : QString();
        EXPECT_EQ(alias->path(), expected);
    }
}

// However the stored path came to be (made, followed, set, decoded), the
// next look is at that path: an item back under an earlier name is found
// there, and another item at a path set by hand is that path's item.
TEST_F(FileAliasTest, TheStoredPathIsLookedAtWhereverItCameFrom)
{
    const QString first = work + QStringLiteral("/caf\u00e9 notes");
    const QString second = work + QStringLiteral("/caf\u00e9 notes (2)");
    ASSERT_TRUE(makeFile(first));
    const AliasPtr alias = Alias::fileAliasWithPath(first);
    ASSERT_TRUE(alias);
    const std::pair<QString, QString> renames[] = {{first, second}, {second, first}, {first, second}};
    for (const auto& [from, to] : renames) {
        ASSERT_TRUE(renamed(from, to));
        EXPECT_EQ(alias->path(), to) << "after a rename to " << to.toStdString();
        EXPECT_EQ(alias->path(), to) << "asked again";
    }

    // Decoded, and then set by hand to a path that holds another item.
    const AliasPtr decoded = Alias::fileAliasWithBookmarkData(alias->bookmarkData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->path(), second);
    // In another folder, where the original is not looked for.
    const QString other = work + QStringLiteral("/elsewhere/\u00fcber other");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(makeFile(other));
    decoded->setLastResolvedPath(other);
    EXPECT_EQ(decoded->path(), other);
    EXPECT_TRUE(decoded->isEqual(*Alias::fileAliasWithPath(other))) << "the item at the path set is taken";
    EXPECT_FALSE(decoded->isEqual(*alias));
}

TEST_F(FileAliasTest, FollowsAMoveIntoTheHomeTrashAndIntoAVolumesTrash)
{
    const QString volume = addVolume(QStringLiteral("stick"));
    const QString taken = dataHome + QStringLiteral("/Trash/files/report.txt");
    ASSERT_TRUE(writeFile(taken, "an item of the same name already in the Trash"));
    struct Case {
        QString item;
        QString expected;
    };
    const Case cases[] = {
        {work + QStringLiteral("/report.txt"), dataHome + QStringLiteral("/Trash/files/report 2.txt")},
        {volume + QStringLiteral("/photo.jpg"),
         volume + QStringLiteral("/.Trash-") + QString::number(::getuid()) + QStringLiteral("/files/photo.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        ASSERT_TRUE(makeFile(c.item));
        const AliasPtr alias = Alias::fileAliasWithPath(c.item);
        ASSERT_TRUE(alias);
        platform::Error error;
        ASSERT_TRUE(pemmetThreadSafeManager().pemmetRecyclePath(c.item, &error)) << error.toString().toStdString();
        EXPECT_EQ(alias->path(), c.expected);
        EXPECT_TRUE(alias->isDirty());
    }
}

TEST_F(FileAliasTest, AnswersNothingWhenTheItemCannotBeFound)
{
    const QString elsewhere = work + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case {
        const char* what;
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"moved into another folder",
         [&](const QString& path) { ASSERT_TRUE(renamed(path, elsewhere + QStringLiteral("/moved"))); }},
        // ext4 hands the freed inode to the next new file: only the birth time tells them apart.
        {"removed, a new item beside it",
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(makeFile(path + QStringLiteral(" new")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = work + QStringLiteral("/gone ") + QString::fromUtf8(c.what);
        ASSERT_TRUE(makeFile(path));
        const AliasPtr alias = Alias::fileAliasWithPath(path);
        ASSERT_TRUE(alias);
        c.change(path);
        EXPECT_EQ(alias->path(), QString());
        EXPECT_FALSE(alias->isInaccessible());
        EXPECT_EQ(alias->lastResolvedPath(), path); // the last known place is kept for messages
    }

    platform::Error error;
    EXPECT_FALSE(Alias::fileAliasWithPath(work + QStringLiteral("/never there"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FileAliasTest, TakesAnItemSavedOverItsPathButPrefersTheRenamedOriginal)
{
    const QString path = work + QStringLiteral("/rules.ferlorules");
    ASSERT_TRUE(makeFile(path));
    const AliasPtr replaced = Alias::fileAliasWithPath(path);
    ASSERT_TRUE(writeFile(path + QStringLiteral(".new"), "saved again"));
    ASSERT_TRUE(renamed(path + QStringLiteral(".new"), path)); // a save that writes a new file
    EXPECT_EQ(replaced->path(), path);
    EXPECT_TRUE(replaced->isDirty());
    ASSERT_TRUE(renamed(path, path + QStringLiteral(" 2"))); // the new identity is the one followed now
    EXPECT_EQ(replaced->path(), path + QStringLiteral(" 2"));

    // Renamed away and a new item made under the old name: the alias goes with its own item.
    const QString log = work + QStringLiteral("/app.log");
    ASSERT_TRUE(makeFile(log));
    const AliasPtr rotated = Alias::fileAliasWithPath(log);
    ASSERT_TRUE(renamed(log, log + QStringLiteral(".1")));
    ASSERT_TRUE(makeFile(log));
    EXPECT_EQ(rotated->path(), log + QStringLiteral(".1"));
}

TEST_F(FileAliasTest, AnItemOnAnUnmountedVolumeIsInaccessibleUntilTheVolumeReturns)
{
    const QString volume = addVolume(QStringLiteral("backup disk"));
    const QString item = volume + QStringLiteral("/projects");
    ASSERT_TRUE(makeFolder(item));
    const AliasPtr alias = Alias::fileAliasWithPath(item);
    ASSERT_TRUE(alias);

    removeVolume(volume);
    const QString away = base + QStringLiteral("/backup disk away");
    ASSERT_TRUE(renamed(volume, away)); // its files are gone with it
    EXPECT_EQ(alias->path(), QString());
    EXPECT_TRUE(alias->isInaccessible());
    EXPECT_FALSE(alias->isDirty());

    ASSERT_TRUE(renamed(away, volume));
    addVolume(QStringLiteral("backup disk"));
    EXPECT_EQ(alias->path(), item); // the stored path is always looked at
    EXPECT_FALSE(alias->isInaccessible());
}

TEST_F(FileAliasTest, AMissingVolumeIsNotSearchedForAgainUntilInvalidated)
{
    const QString volume = addVolume(QStringLiteral("card"));
    const QString item = volume + QStringLiteral("/DCIM");
    ASSERT_TRUE(makeFolder(item));
    const AliasPtr alias = Alias::fileAliasWithPath(item);
    removeVolume(volume);
    const QString away = base + QStringLiteral("/card away");
    ASSERT_TRUE(renamed(volume, away));
    EXPECT_TRUE(alias->isInaccessible());

    // Mounted again with the folder renamed meanwhile, but nobody said so.
    ASSERT_TRUE(renamed(away + QStringLiteral("/DCIM"), away + QStringLiteral("/DCIM renamed")));
    ASSERT_TRUE(renamed(away, volume));
    addVolume(QStringLiteral("card"));
    EXPECT_EQ(alias->path(), QString());
    Alias::invalidate();
    EXPECT_EQ(alias->path(), volume + QStringLiteral("/DCIM renamed"));
    EXPECT_FALSE(alias->isInaccessible());
}

TEST_F(FileAliasTest, BookmarkDataRoundTripsAndTheDecodedAliasStillFollows)
{
    const QString path = work + QStringLiteral("/script.sh");
    ASSERT_TRUE(makeFile(path));
    const AliasPtr alias = Alias::fileAliasWithPath(path);
    platform::Error error;
    const QByteArray bookmark = alias->bookmarkData(&error);
    ASSERT_FALSE(bookmark.isEmpty()) << error.toString().toStdString();

    const AliasPtr decoded = Alias::fileAliasWithBookmarkData(bookmark, &error);
    ASSERT_TRUE(decoded) << error.toString().toStdString();
    EXPECT_TRUE(decoded->isEqual(*alias));
    EXPECT_EQ(decoded->hash(), alias->hash());
    EXPECT_EQ(decoded->lastResolvedPath(), path);
    EXPECT_FALSE(decoded->isDirty());
    ASSERT_TRUE(renamed(path, path + QStringLiteral(".old")));
    EXPECT_EQ(decoded->path(), path + QStringLiteral(".old"));

    // Inside another archive, decoded against the allowed classes.
    const QByteArray archive = platform::KeyedArchiver::archivedData(Value(platform::Array{Value(alias)}), &error);
    const Value list = platform::KeyedUnarchiver::unarchivedObject(
        archive, platform::KeyedUnarchiver::standardValueClasses() << Alias::archivedClassName(), &error);
    ASSERT_TRUE(list.isArray()) << error.toString().toStdString();
    ASSERT_TRUE(list.toArray().at(0).as<Alias>());
    EXPECT_TRUE(list.toArray().at(0).as<Alias>()->isEqual(*alias));

    Alias::setRegenerateBookmarksMode(true);
    const AliasPtr regenerated = Alias::fileAliasWithBookmarkData(bookmark);
    Alias::setRegenerateBookmarksMode(false);
    ASSERT_TRUE(regenerated);
    EXPECT_TRUE(regenerated->isDirty());
    EXPECT_FALSE(Alias::fileAliasWithBookmarkData(bookmark)->isDirty());
}

TEST_F(FileAliasTest, RefusesDamagedBookmarkData)
{
    const QString path = work + QStringLiteral("/x");
    ASSERT_TRUE(makeFile(path));
    const QByteArray good = Alias::fileAliasWithPath(path)->bookmarkData();
    pemmetRegisterClasses();
    const QByteArray pathSet = platform::KeyedArchiver::archivedData(Value(std::make_shared<ComVantorel_PemmetPathSet>()));
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not an archive", QByteArray("bplist00 but not really")},
        {"truncated", good.left(good.size() / 2)},
        {"another class", pathSet},
        {"no path", forged({{"device", 1}, {"inode", 2}})},
        {"relative path", forged({{"path", "relative/x"}})},
        {"path that is a number", forged({{"path", 7}})},
        {"inode without device", forged({{"path", "/x"}, {"inode", 2}})},
        {"inode 0", forged({{"path", "/x"}, {"device", 1}, {"inode", 0}})},
        {"volume that is a number", forged({{"path", "/x"}, {"device", 1}, {"inode", 2}, {"volumeIdentity", 3}})},
        {"birth time that is text", forged({{"path", "/x"}, {"device", 1}, {"inode", 2}, {"birthTime", "noon"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Error error;
        EXPECT_FALSE(Alias::fileAliasWithBookmarkData(c.data, &error));
        EXPECT_TRUE(error.isSet());
    }
}

TEST_F(FileAliasTest, EqualityFollowsTheItemOrThePathWithoutOne)
{
    const QString first = work + QStringLiteral("/first");
    const QString second = work + QStringLiteral("/second");
    ASSERT_TRUE(makeFile(first));
    ASSERT_TRUE(makeFile(second));
    const AliasPtr a = Alias::fileAliasWithPath(first);
    const AliasPtr again = Alias::fileAliasWithPath(work + QStringLiteral("/./first"));
    const AliasPtr b = Alias::fileAliasWithPath(second);
    EXPECT_TRUE(a->isEqual(*again));
    EXPECT_EQ(a->hash(), again->hash());
    EXPECT_FALSE(a->isEqual(*b));
    ASSERT_TRUE(renamed(first, first + QStringLiteral(" moved")));
    EXPECT_EQ(a->path(), first + QStringLiteral(" moved"));
    EXPECT_TRUE(a->isEqual(*again)); // one followed, the other not yet: still the same item

    const AliasPtr pathOnly = Alias::fileAliasWithBookmarkData(forged({{"path", second}}));
    const AliasPtr pathOnlyToo = Alias::fileAliasWithBookmarkData(forged({{"path", second}}));
    ASSERT_TRUE(pathOnly && pathOnlyToo);
    EXPECT_FALSE(pathOnly->hasIdentity());
    EXPECT_TRUE(pathOnly->isEqual(*pathOnlyToo));
    EXPECT_EQ(pathOnly->hash(), pathOnlyToo->hash());
    EXPECT_FALSE(pathOnly->isEqual(*b));
    EXPECT_EQ(pathOnly->path(), second);
    EXPECT_EQ(pathOnly->description(), QStringLiteral("<ComVantorel_PemmetFileAlias \"%1\">").arg(second));
}

// An archive for other users and machines names the item by a path alone,
// the home folder as "~", and another home reads it as a place in its own.
TEST_F(FileAliasTest, AHostIndependentArchiveKeepsThePathAloneWithTheHomeAsTilde)
{
    pemmetRegisterClasses();
    const QString inHome = work + QStringLiteral("/Invoices");
    const QString outside = base + QStringLiteral("/shared/Invoices");
    ASSERT_TRUE(makeFolder(inHome));
    ASSERT_TRUE(makeFolder(outside));
    const platform::Dictionary hostIndependent{{platform::KeyedArchiver::hostIndependentContextKey, true}};
    const QStringList allowed = platform::KeyedUnarchiver::standardValueClasses() << Alias::archivedClassName();
    const auto archived = [&](const QString& path, const platform::Dictionary& context) {
        return platform::KeyedArchiver::archivedData(Value(platform::Array{Value(Alias::fileAliasWithPath(path))}),
                                                     context);
    };
    const QByteArray portable = archived(inHome, hostIndependent);
    const QByteArray portableOutside = archived(outside, hostIndependent);
    for (const char* identityKey : {"device", "inode", "volumeIdentity", "birthTime"}) {
        EXPECT_FALSE(portable.contains(identityKey)) << identityKey;
        EXPECT_FALSE(portableOutside.contains(identityKey)) << identityKey;
    }
    EXPECT_TRUE(portable.contains("~/work/Invoices"));
    EXPECT_TRUE(archived(inHome, {}).contains("inode")); // the local form keeps the identity
    const QByteArray local = archived(inHome, {});

    // Another user: the same archives read in a home of its own.
    const QString otherHome = base + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(otherHome));
    environment.insert(QStringLiteral("HOME"), otherHome);
    install();
    const auto decoded = [&](const QByteArray& archive) {
        platform::Error error;
        const Value list = platform::KeyedUnarchiver::unarchivedObject(archive, allowed, &error);
        EXPECT_TRUE(list.isArray()) << error.toString().toStdString();
        return list.isArray() ? list.toArray().at(0).as<Alias>() : AliasPtr();
    };
    const AliasPtr mine = decoded(portable);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->lastResolvedPath(), otherHome + QStringLiteral("/work/Invoices"));
    EXPECT_FALSE(mine->hasIdentity());
    ASSERT_TRUE(decoded(portableOutside));
    EXPECT_EQ(decoded(portableOutside)->lastResolvedPath(), outside);
    // An absolute path written by an older version still reads as it stands.
    ASSERT_TRUE(decoded(local));
    EXPECT_EQ(decoded(local)->lastResolvedPath(), inHome);
    platform::Error error;
    const AliasPtr home = Alias::fileAliasWithBookmarkData(forged({{"path", "~"}}), &error);
    ASSERT_TRUE(home) << error.toString().toStdString();
    EXPECT_EQ(home->lastResolvedPath(), otherHome);
    EXPECT_FALSE(Alias::fileAliasWithBookmarkData(forged({{"path", "~someone/x"}}), &error));
}
