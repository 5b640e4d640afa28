#include "TrashFixture.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace platform;

namespace {

QByteArray infoPathLine(const QString& infoFile)
{
    for (const QByteArray& line : filetest::readFile(infoFile).split('\n')) {
        if (line.startsWith("Path="))
            return line.mid(5);
    }
    return QByteArray("<none>");
}

mode_t modeOf(const QString& path)
{
    return filetest::lstatOf(path).st_mode & 07777;
}

// A tmpfs of the test's own, when this process may mount one.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const QString& point) : point_(QFile::encodeName(point))
    {
        QDir().mkpath(point);
        mounted_ = ::mount("ferlotest", point_.constData(), "tmpfs", 0, "size=4m") == 0;
        error_ = errno;
    }
    ~ScopedTmpfs()
    {
        if (mounted_)
            ::umount2(point_.constData(), MNT_DETACH);
    }
    bool isMounted() const { return mounted_; }
    const char* why() const { return std::strerror(error_); }

private:
    QByteArray point_;
    bool mounted_ = false;
    int error_ = 0;
};

} // namespace

using TrashVolumeTest = TrashFixture;

TEST_F(TrashVolumeTest, ItemsOnAnotherVolumeGoToItsOwnTrashWithRelativePaths)
{
    const QString volume = addVolume(QStringLiteral("usb stick"));
    const QString original = volume + QStringLiteral("/photos/Grüße 1.jpg");
    ASSERT_TRUE(writeFile(original, "jpg"));
    const Trash t = trash();

    Error error;
    EXPECT_FALSE(t.trashDirectoryForPath(original, false, &error)); // nothing made yet
    const QString trashed = t.moveToTrash(original, &error);
    const QString volumeTrash = volume + QStringLiteral("/.Trash-") + uid();
    ASSERT_EQ(trashed, volumeTrash + QStringLiteral("/files/Grüße 1.jpg")) << error.toString().toStdString();
    EXPECT_EQ(modeOf(volumeTrash), 0700u);
    EXPECT_EQ(infoPathLine(infoFile(volumeTrash, QStringLiteral("Grüße 1.jpg"))), QByteArray("photos/Gr%C3%BC%C3%9Fe%201.jpg"));
    EXPECT_FALSE(exists(homeTrash)); // the home Trash was never needed

    const std::optional<TrashDirectory> chosen = t.trashDirectoryForPath(volume + QStringLiteral("/other"), false, &error);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path(), volumeTrash);
    EXPECT_EQ(chosen->topDirectory(), volume);
    EXPECT_EQ(chosen->kind(), TrashDirectory::Kind::VolumeOwn);

    EXPECT_EQ(t.originalPath(trashed, &error), original);
    EXPECT_EQ(t.restore(trashed, &error), original) << error.toString().toStdString();
    EXPECT_EQ(readFile(original), QByteArray("jpg"));
}

// A trashed copy goes where a move would send its item, and restores to the
// item's place; the item stays. The Trash and what it holds are not copied into it.
TEST_F(TrashVolumeTest, CopiesGoToTheTrashAMoveWouldUse)
{
    const QString volume = addVolume(QStringLiteral("usb stick"));
    const QString original = volume + QStringLiteral("/photos/Grüße 1.jpg");
    ASSERT_TRUE(writeFile(original, "jpg"));
    ASSERT_TRUE(writeFile(volume + QStringLiteral("/album/page.txt"), "page"));
    const Trash t = trash();
    const QString volumeTrash = volume + QStringLiteral("/.Trash-") + uid();

    Error error;
    const QString copy = t.copyToTrash(original, &error);
    ASSERT_EQ(copy, volumeTrash + QStringLiteral("/files/Grüße 1.jpg")) << error.toString().toStdString();
    EXPECT_EQ(readFile(copy), QByteArray("jpg"));
    EXPECT_EQ(readFile(original), QByteArray("jpg"));
    EXPECT_EQ(infoPathLine(infoFile(volumeTrash, QStringLiteral("Grüße 1.jpg"))), QByteArray("photos/Gr%C3%BC%C3%9Fe%201.jpg"));
    EXPECT_EQ(t.deletionDate(copy, &error), std::optional<platform::Date>(clock.now()));
    EXPECT_EQ(t.copyToTrash(original, &error), volumeTrash + QStringLiteral("/files/Grüße 1 2.jpg"));
    const QString folderCopy = t.copyToTrash(volume + QStringLiteral("/album"), &error);
    EXPECT_EQ(readFile(folderCopy + QStringLiteral("/page.txt")), QByteArray("page"));
    EXPECT_TRUE(readFile(volumeTrash + QStringLiteral("/directorysizes")).endsWith(" album\n"));
    EXPECT_FALSE(exists(homeTrash));

    for (const QString& refused : {volumeTrash, copy}) {
        error = Error();
        EXPECT_TRUE(t.copyToTrash(refused, &error).isEmpty());
        EXPECT_EQ(error.code, EINVAL) << error.toString().toStdString();
    }
    error = Error();
    EXPECT_TRUE(t.copyToTrash(volume + QStringLiteral("/missing"), &error).isEmpty());
    EXPECT_EQ(error.code, ENOENT);

    ASSERT_TRUE(QFile::remove(original));
    EXPECT_EQ(t.restore(copy, &error), original) << error.toString().toStdString();
    EXPECT_EQ(readFile(original), QByteArray("jpg"));
}

TEST_F(TrashVolumeTest, TheSharedTrashIsUsedOnlyWhenARealStickyFolder)
{
    struct Case { const char* name; std::function<void(const QString&)> prepare; TrashDirectory::Kind kind; };
    const Case cases[] = {
        {"sticky", [](const QString& v) {
             QDir().mkpath(v + QStringLiteral("/.Trash"));
             ::chmod(QFile::encodeName(v + QStringLiteral("/.Trash")).constData(), 01777);
         }, TrashDirectory::Kind::VolumeShared},
        {"not sticky", [](const QString& v) {
             QDir().mkpath(v + QStringLiteral("/.Trash"));
             ::chmod(QFile::encodeName(v + QStringLiteral("/.Trash")).constData(), 0777);
         }, TrashDirectory::Kind::VolumeOwn},
        {"link to sticky", [this](const QString& v) {
             const QString elsewhere = base + QStringLiteral("/sticky-elsewhere");
             QDir().mkpath(elsewhere);
             ::chmod(QFile::encodeName(elsewhere).constData(), 01777);
             QFile::link(elsewhere, v + QStringLiteral("/.Trash"));
         }, TrashDirectory::Kind::VolumeOwn},
        {"a file", [](const QString& v) { TrashFixture::writeFile(v + QStringLiteral("/.Trash"), "x"); },
         TrashDirectory::Kind::VolumeOwn},
    };
    const Trash t = trash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString volume = addVolume(QStringLiteral("vol ") + QLatin1String(c.name));
        c.prepare(volume);
        ASSERT_TRUE(writeFile(volume + QStringLiteral("/item"), c.name));
        Error error;
        const QString trashed = t.moveToTrash(volume + QStringLiteral("/item"), &error);
        const QString expected = c.kind == TrashDirectory::Kind::VolumeShared
                                     ? volume + QStringLiteral("/.Trash/") + uid()
                                     : volume + QStringLiteral("/.Trash-") + uid();
        EXPECT_EQ(trashed, expected + QStringLiteral("/files/item")) << error.toString().toStdString();
        EXPECT_EQ(infoPathLine(infoFile(expected, QStringLiteral("item"))), QByteArray("item"));
        EXPECT_EQ(t.restore(trashed, &error), volume + QStringLiteral("/item")) << error.toString().toStdString();
    }
    EXPECT_TRUE(QDir(base + QStringLiteral("/sticky-elsewhere")).isEmpty());
}

TEST_F(TrashVolumeTest, APlantedTrashIsNeverUsed)
{
    // Someone made the volume's ".Trash-$uid" a link to a folder of theirs.
    const QString volume = addVolume(QStringLiteral("shared"));
    const QString planted = base + QStringLiteral("/planted");
    ASSERT_TRUE(QDir().mkpath(planted + QStringLiteral("/files")));
    ASSERT_TRUE(QDir().mkpath(planted + QStringLiteral("/info")));
    ASSERT_TRUE(QFile::link(planted, volume + QStringLiteral("/.Trash-") + uid()));
    ASSERT_TRUE(writeFile(volume + QStringLiteral("/secret.txt"), "secret"));

    const Trash t = trash();
    Error error;
    EXPECT_FALSE(t.trashDirectoryForPath(volume + QStringLiteral("/secret.txt"), false, &error));
    // Only the planted one is judged: another test may have a Trash on a real volume right now.
    for (const TrashDirectory& listed : t.trashDirectories(&error)) {
        EXPECT_FALSE(MountTable::pathIsInside(listed.path(), volume)) << listed.path().toStdString();
        EXPECT_FALSE(MountTable::pathIsInside(listed.path(), planted)) << listed.path().toStdString();
    }
    // With nowhere safe on the volume the item goes to the home Trash.
    const QString trashed = t.moveToTrash(volume + QStringLiteral("/secret.txt"), &error);
    EXPECT_EQ(trashed, homeTrash + QStringLiteral("/files/secret.txt")) << error.toString().toStdString();
    EXPECT_EQ(infoPathLine(infoFile(homeTrash, QStringLiteral("secret.txt"))), TrashInfo::escapePath(volume) + "/secret.txt");
    EXPECT_TRUE(QDir(planted + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(QDir(planted + QStringLiteral("/info")).isEmpty());
}

TEST_F(TrashVolumeTest, FoldersOfAnotherOwnerAreNeverUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const QString volume = addVolume(QStringLiteral("owned"));
    const QString shared = volume + QStringLiteral("/.Trash");
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/") + uid() + QStringLiteral("/files")));
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/") + uid() + QStringLiteral("/info")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(shared + QStringLiteral("/") + uid()).constData(), 4321, 4321), 0);
    ASSERT_TRUE(writeFile(volume + QStringLiteral("/item"), "x"));

    const Trash t = trash();
    Error error;
    EXPECT_EQ(t.moveToTrash(volume + QStringLiteral("/item"), &error),
              volume + QStringLiteral("/.Trash-") + uid() + QStringLiteral("/files/item"))
        << error.toString().toStdString();
}

TEST_F(TrashVolumeTest, TheListShowsEveryTrashOnceAndSkipsPseudoFileSystems)
{
    const Trash t = trash();
    Error error;
    ASSERT_TRUE(t.homeTrash(true, &error));
    const QString first = addVolume(QStringLiteral("first"));
    const QString second = addVolume(QStringLiteral("second"));
    ASSERT_TRUE(TrashDirectory::forVolume(first, true, &error));
    ASSERT_TRUE(TrashDirectory::forVolume(second, true, &error));
    // Both kinds at once on the second volume: both hold items, both are listed.
    ASSERT_TRUE(QDir().mkpath(second + QStringLiteral("/.Trash")));
    ASSERT_EQ(::chmod(QFile::encodeName(second + QStringLiteral("/.Trash")).constData(), 01777), 0);
    ASSERT_TRUE(TrashDirectory::forVolume(second, true, &error));
    // The first volume mounted a second time, and a pseudo file system with a Trash-like folder.
    ASSERT_TRUE(QFile::link(first, base + QStringLiteral("/first-again")));
    addMountLine(base + QStringLiteral("/first-again"));
    const QString pseudo = addVolume(QStringLiteral("pseudo"), "proc");
    ASSERT_TRUE(TrashDirectory::forVolume(pseudo, true, &error));

    // The volume that holds the test's folder may hold a Trash of its own
    // at its top: only ours are judged.
    QStringList paths;
    for (const TrashDirectory& trash : t.trashDirectories(&error))
        if (trash.path().startsWith(base + QLatin1Char('/')))
            paths << trash.path();
    EXPECT_EQ(paths, (QStringList{homeTrash, first + QStringLiteral("/.Trash-") + uid(),
                                  second + QStringLiteral("/.Trash/") + uid(), second + QStringLiteral("/.Trash-") + uid()}));
}

// A real tmpfs of the test's own, as the kernel's table lists it (never a
// volume of the machine's, whose Trash is its user's).
TEST_F(TrashVolumeTest, ATmpfsGetsItsOwnTrashFromTheKernelsTable)
{
    const QString point = base + QStringLiteral("/shm");
    const ScopedTmpfs tmpfs(point);
    if (!tmpfs.isMounted())
        GTEST_SKIP() << "mount(2) not permitted here: " << tmpfs.why();
    const Trash t(homeTrash, ferlotest::ownMountTable(base));
    const QString volumeTrash = point + QStringLiteral("/.Trash-") + uid();

    const QString folder = point + QStringLiteral("/ferlo-trash-test");
    const QString original = folder + QStringLiteral("/shared memory.txt");
    ASSERT_TRUE(writeFile(original, "shm"));
    Error error;
    const QString trashed = t.moveToTrash(original, &error);
    const QString name = QFileInfo(trashed).fileName();
    EXPECT_EQ(QFileInfo(trashed).path(), volumeTrash + QStringLiteral("/files")) << error.toString().toStdString();
    EXPECT_EQ(infoPathLine(infoFile(volumeTrash, name)), "ferlo-trash-test/shared%20memory.txt");
    EXPECT_TRUE(t.trashDirectories(&error).contains(*TrashDirectory::forVolume(point, false, &error)));
    EXPECT_TRUE(t.remove(trashed, &error)) << error.toString().toStdString();
    EXPECT_FALSE(exists(trashed));
}

TEST_F(TrashVolumeTest, AVolumeWithoutATrashSendsItemsHomeAcrossDevices)
{
    const QString point = base + QStringLiteral("/mnt");
    const ScopedTmpfs tmpfs(point);
    if (!tmpfs.isMounted())
        GTEST_SKIP() << "mount(2) not permitted here: " << tmpfs.why();
    const Trash t(homeTrash, ferlotest::ownMountTable(base));

    // With its own Trash possible, the item stays on the volume.
    ASSERT_TRUE(writeFile(point + QStringLiteral("/local.txt"), "local"));
    Error error;
    EXPECT_EQ(t.moveToTrash(point + QStringLiteral("/local.txt"), &error),
              point + QStringLiteral("/.Trash-") + uid() + QStringLiteral("/files/local.txt"))
        << error.toString().toStdString();

    // A file where the volume's Trash would be: the item travels to the home Trash.
    ASSERT_TRUE(QDir(point + QStringLiteral("/.Trash-") + uid()).removeRecursively());
    ASSERT_TRUE(writeFile(point + QStringLiteral("/.Trash-") + uid(), "in the way"));
    ASSERT_TRUE(writeFile(point + QStringLiteral("/folder/travel.txt"), "travel"));
    const QString trashed = t.moveToTrash(point + QStringLiteral("/folder"), &error);
    ASSERT_EQ(trashed, homeTrash + QStringLiteral("/files/folder")) << error.toString().toStdString();
    EXPECT_FALSE(exists(point + QStringLiteral("/folder")));
    EXPECT_EQ(readFile(trashed + QStringLiteral("/travel.txt")), QByteArray("travel"));
    EXPECT_EQ(infoPathLine(infoFile(homeTrash, QStringLiteral("folder"))), TrashInfo::escapePath(point) + "/folder");

    EXPECT_EQ(t.restore(trashed, &error), point + QStringLiteral("/folder")) << error.toString().toStdString();
    EXPECT_EQ(readFile(point + QStringLiteral("/folder/travel.txt")), QByteArray("travel"));
    EXPECT_FALSE(exists(trashed));
}
