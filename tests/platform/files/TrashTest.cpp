#include "TrashFixture.h"

#include "platform/files/OperationStepHook.h"
#include "platform/files/TrashDirectorySizes.h"
#include "platform/files/TrashInfo.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TrashList.h"

#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace platform;

namespace {

// Sets TZ for one test, so that "local time" differs from UTC wherever it runs.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

QByteArray infoLine(const QByteArray& info, const QByteArray& key)
{
    for (const QByteArray& line : info.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QByteArray("<none>");
}

} // namespace

using TrashTest = TrashFixture;

TEST_F(TrashTest, TrashingAndRestoringRoundTripThroughTheInfoFile)
{
    const ScopedTimeZone zone("Asia/Kathmandu"); // +05:45: a wrong zone cannot pass by luck
    struct Case { const char* name; const char* escaped; };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"with space.txt", "with%20space.txt"},
        {"100% sure.txt", "100%25%20sure.txt"},
        {"Grüße.txt", "Gr%C3%BC%C3%9Fe.txt"},
        {"a#b?c&d=e.txt", "a%23b%3Fc%26d%3De.txt"},
        {"line\nbreak", "line%0Abreak"},
    };
    const Trash t = trash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString original = work + QStringLiteral("/sub dir/") + name;
        ASSERT_TRUE(writeFile(original, c.name));

        Error error;
        const QString trashed = t.moveToTrash(original, &error);
        ASSERT_EQ(trashed, homeTrash + QStringLiteral("/files/") + name) << error.toString().toStdString();
        EXPECT_FALSE(exists(original));
        EXPECT_EQ(readFile(trashed), QByteArray(c.name));

        const QByteArray info = readFile(infoFile(homeTrash, name));
        EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.constData();
        EXPECT_EQ(infoLine(info, "Path"), TrashInfo::escapePath(work) + "/sub%20dir/" + c.escaped);
        EXPECT_EQ(infoLine(info, "DeletionDate"), localStamp(clock.now()));
        EXPECT_EQ(t.deletionDate(trashed, &error), std::optional<Date>(clock.now()));
        EXPECT_EQ(t.originalPath(trashed, &error), original);

        EXPECT_EQ(t.restore(trashed, &error), original) << error.toString().toStdString();
        EXPECT_EQ(readFile(original), QByteArray(c.name));
        EXPECT_FALSE(exists(trashed));
        EXPECT_FALSE(exists(infoFile(homeTrash, name)));
    }
}

TEST_F(TrashTest, ItemsOfTheSameNameGetNamesOfTheirOwn)
{
    const Trash t = trash();
    QStringList trashed;
    for (const char* folder : {"a", "b", "c"}) {
        const QString path = work + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/report.pdf");
        ASSERT_TRUE(writeFile(path, folder));
        Error error;
        trashed << t.moveToTrash(path, &error);
        ASSERT_FALSE(trashed.last().isEmpty()) << error.toString().toStdString();
    }
    EXPECT_EQ(trashed, (QStringList{homeTrash + QStringLiteral("/files/report.pdf"),
                                    homeTrash + QStringLiteral("/files/report 2.pdf"),
                                    homeTrash + QStringLiteral("/files/report 3.pdf")}));
    // An item some other program left in files/ without an info file keeps its name too.
    ASSERT_TRUE(writeFile(homeTrash + QStringLiteral("/files/notes"), "orphan"));
    ASSERT_TRUE(writeFile(work + QStringLiteral("/notes"), "mine"));
    Error error;
    EXPECT_EQ(t.moveToTrash(work + QStringLiteral("/notes"), &error), homeTrash + QStringLiteral("/files/notes 2"));
    EXPECT_EQ(readFile(homeTrash + QStringLiteral("/files/notes")), QByteArray("orphan"));

    // Each goes back to its own folder.
    EXPECT_EQ(t.restore(trashed.at(2), &error), work + QStringLiteral("/c/report.pdf"));
    EXPECT_EQ(t.restore(trashed.at(0), &error), work + QStringLiteral("/a/report.pdf"));
    EXPECT_EQ(readFile(work + QStringLiteral("/c/report.pdf")), QByteArray("c"));
    EXPECT_EQ(readFile(work + QStringLiteral("/a/report.pdf")), QByteArray("a"));
}

TEST_F(TrashTest, AnOverlongNameIsShortenedInTheTrashAndRestoredWhole)
{
    const QString name = QString(120, QChar(0x00E9)) + QStringLiteral("-tail.txt"); // 249 bytes in UTF-8
    const QString original = work + QLatin1Char('/') + name;
    ASSERT_TRUE(writeFile(original, "long"));
    const Trash t = trash();
    Error error;
    const QString trashed = t.moveToTrash(original, &error);
    ASSERT_FALSE(trashed.isEmpty()) << error.toString().toStdString();
    const QString trashedName = QFileInfo(trashed).fileName();
    EXPECT_LE(QFile::encodeName(trashedName).size(), TrashDirectory::maximumItemNameBytes);
    EXPECT_TRUE(trashedName.endsWith(QStringLiteral(".txt")));
    EXPECT_TRUE(trashedName.startsWith(QString(100, QChar(0x00E9)))); // cut at whole characters
    EXPECT_EQ(t.restore(trashed, &error), original);
    EXPECT_EQ(readFile(original), QByteArray("long"));
}

TEST_F(TrashTest, RestoreNeverReplacesAndLosesNothing)
{
    const Trash t = trash();
    const QString original = work + QStringLiteral("/draft.txt");
    ASSERT_TRUE(writeFile(original, "old"));
    Error error;
    const QString trashed = t.moveToTrash(original, &error);
    ASSERT_FALSE(trashed.isEmpty());
    ASSERT_TRUE(writeFile(original, "new"));

    EXPECT_TRUE(t.restore(trashed, &error).isEmpty());
    EXPECT_EQ(error.code, EEXIST) << error.toString().toStdString();
    EXPECT_EQ(readFile(original), QByteArray("new"));
    EXPECT_EQ(readFile(trashed), QByteArray("old"));
    EXPECT_TRUE(exists(infoFile(homeTrash, QStringLiteral("draft.txt"))));

    // A folder that is gone is not made up either.
    const QString nested = work + QStringLiteral("/gone/item");
    ASSERT_TRUE(writeFile(nested, "x"));
    const QString trashedNested = t.moveToTrash(nested, &error);
    ASSERT_TRUE(QDir(work + QStringLiteral("/gone")).removeRecursively());
    error = Error();
    EXPECT_TRUE(t.restore(trashedNested, &error).isEmpty());
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(readFile(trashedNested), QByteArray("x"));
}

TEST_F(TrashTest, RemoveDeletesTheItemWithItsInfoAndNeverFollowsLinks)
{
    const Trash t = trash();
    const QString outside = work + QStringLiteral("/keep.txt");
    ASSERT_TRUE(writeFile(outside, "keep"));
    const QString folder = work + QStringLiteral("/project");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/src/main.cpp"), "int main() {}"));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link-to-keep")));
    ASSERT_TRUE(QFile::link(work, folder + QStringLiteral("/link-to-work")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/src")).constData(), 0500), 0); // read-only folder

    Error error;
    const QString trashed = t.moveToTrash(folder, &error);
    ASSERT_FALSE(trashed.isEmpty()) << error.toString().toStdString();
    ASSERT_TRUE(t.remove(trashed, &error)) << error.toString().toStdString();
    EXPECT_FALSE(exists(trashed));
    EXPECT_FALSE(exists(infoFile(homeTrash, QStringLiteral("project"))));
    EXPECT_EQ(readFile(outside), QByteArray("keep"));
    EXPECT_TRUE(exists(work));

    // An item already gone from files/ only loses its info file.
    ASSERT_TRUE(writeFile(work + QStringLiteral("/vanishing"), "v"));
    const QString vanishing = t.moveToTrash(work + QStringLiteral("/vanishing"), &error);
    ASSERT_TRUE(QFile::remove(vanishing));
    EXPECT_TRUE(t.remove(vanishing, &error)) << error.toString().toStdString();
    EXPECT_FALSE(exists(infoFile(homeTrash, QStringLiteral("vanishing"))));
}

TEST_F(TrashTest, DirectorySizesFollowFoldersInAndOut)
{
    const Trash t = trash();
    ASSERT_TRUE(writeFile(work + QStringLiteral("/my folder/a.bin"), QByteArray(10000, 'a')));
    ASSERT_TRUE(writeFile(work + QStringLiteral("/my folder/deeper/b.bin"), QByteArray(70000, 'b')));
    ASSERT_TRUE(writeFile(work + QStringLiteral("/other/c.bin"), QByteArray(5, 'c')));
    ASSERT_TRUE(writeFile(work + QStringLiteral("/plain.txt"), "p"));
    // A stale line and a broken one, as another program might leave them.
    ASSERT_TRUE(writeFile(homeTrash + QStringLiteral("/directorysizes"), "4096 1700000000 long%20gone\nnot a line at all\n"));
    ASSERT_TRUE(QDir().mkpath(homeTrash + QStringLiteral("/info")));

    Error error;
    const QString myFolder = t.moveToTrash(work + QStringLiteral("/my folder"), &error);
    const QString other = t.moveToTrash(work + QStringLiteral("/other"), &error);
    ASSERT_FALSE(t.moveToTrash(work + QStringLiteral("/plain.txt"), &error).isEmpty());
    ASSERT_FALSE(myFolder.isEmpty() || other.isEmpty()) << error.toString().toStdString();

    const std::optional<QList<TrashDirectorySizes::Entry>> entries = TrashDirectorySizes::read(homeTrash, &error);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    const QByteArray file = readFile(homeTrash + QStringLiteral("/directorysizes"));
    EXPECT_TRUE(file.contains(" my%20folder\n")) << file.constData();
    for (const TrashDirectorySizes::Entry& entry : *entries) {
        const QString trashed = homeTrash + QStringLiteral("/files/") + QFile::decodeName(entry.name);
        QByteArray du;
        ASSERT_EQ(ferlotest::runProgram(QStringLiteral("du"), {QStringLiteral("-B1"), QStringLiteral("-s"), trashed}, &du), 0);
        EXPECT_EQ(entry.size, du.split('\t').first().toULongLong()) << entry.name.constData();
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(infoFile(homeTrash, QFile::decodeName(entry.name))).constData(), &info), 0);
        EXPECT_EQ(entry.modificationTime, qint64(info.st_mtime));
    }

    ASSERT_TRUE(t.remove(myFolder, &error)) << error.toString().toStdString();
    ASSERT_FALSE(t.restore(other, &error).isEmpty()) << error.toString().toStdString();
    EXPECT_EQ(TrashDirectorySizes::read(homeTrash, &error)->size(), 0);
}

TEST_F(TrashTest, FoldersTrashedAtOnceAllKeepTheirSizeLine)
{
    constexpr int perThread = 30;
    for (int i = 0; i < 2 * perThread; ++i)
        ASSERT_TRUE(writeFile(work + QStringLiteral("/folder %1/data.bin").arg(i), QByteArray(100 + i, 'x')));
    const Trash t = trash();
    Error error;
    ASSERT_TRUE(t.homeTrash(true, &error)) << error.toString().toStdString();

    // Two trashings at once, each with descriptors of its own, as two processes would be.
    std::atomic<int> failures{0};
    const auto trashHalf = [&](int first) {
        for (int i = first; i < first + perThread; ++i) {
            Error trashError;
            if (t.moveToTrash(work + QStringLiteral("/folder %1").arg(i), &trashError).isEmpty())
                ++failures;
        }
    };
    std::thread one(trashHalf, 0);
    std::thread two(trashHalf, perThread);
    one.join();
    two.join();
    ASSERT_EQ(failures.load(), 0);

    const std::optional<QList<TrashDirectorySizes::Entry>> entries = TrashDirectorySizes::read(homeTrash, &error);
    ASSERT_TRUE(entries) << error.toString().toStdString();
    QSet<QByteArray> names;
    for (const TrashDirectorySizes::Entry& entry : *entries)
        names.insert(entry.name);
    EXPECT_EQ(names.size(), 2 * perThread);
    EXPECT_EQ(entries->size(), 2 * perThread);
}

TEST_F(TrashTest, MakeDirectoryReservesANameWithAnInfoFile)
{
    const Trash t = trash();
    Error error;
    const std::optional<TrashDirectory> home = t.homeTrash(true, &error);
    ASSERT_TRUE(home) << error.toString().toStdString();
    const QString first = t.makeDirectory(*home, QStringLiteral("Editor Support Files"), &error);
    const QString second = t.makeDirectory(*home, QStringLiteral("Editor Support Files"), &error);
    EXPECT_EQ(first, homeTrash + QStringLiteral("/files/Editor Support Files"));
    EXPECT_EQ(second, homeTrash + QStringLiteral("/files/Editor Support Files 2"));
    EXPECT_TRUE(QFileInfo(second).isDir());
    EXPECT_EQ(t.originalPath(second, &error), QDir::homePath() + QStringLiteral("/Editor Support Files"));
    EXPECT_EQ(t.deletionDate(first, &error), std::optional<Date>(clock.now()));
    EXPECT_TRUE(t.makeDirectory(*home, QStringLiteral("../escape"), &error).isEmpty());
}

TEST_F(TrashTest, AnEmptyFolderLeavesWithItsInfoFileAndNothingElseIsTaken)
{
    const Trash t = trash();
    Error error;
    const std::optional<TrashDirectory> home = t.homeTrash(true, &error);
    ASSERT_TRUE(home) << error.toString().toStdString();
    const QString empty = t.makeDirectory(*home, QStringLiteral("Empty"), &error);
    const QString holding = t.makeDirectory(*home, QStringLiteral("Holding"), &error);
    ASSERT_FALSE(empty.isEmpty());
    ASSERT_FALSE(holding.isEmpty());
    QFile kept(holding + QStringLiteral("/kept"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    EXPECT_TRUE(t.removeEmptyFolder(empty, &error)) << error.toString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_FALSE(QFileInfo::exists(home->infoFilePath(QStringLiteral("Empty"))));
    EXPECT_FALSE(t.removeEmptyFolder(holding, &error));
    EXPECT_TRUE(QFileInfo::exists(holding + QStringLiteral("/kept")));
    EXPECT_TRUE(QFileInfo::exists(home->infoFilePath(QStringLiteral("Holding"))));
    EXPECT_FALSE(t.removeEmptyFolder(holding + QStringLiteral("/kept"), &error)) << "not an item of the Trash";
}

// Something that lands in an emptied folder as it is about to go keeps the
// folder, and with it its info file: the item stays whole, and listed.
TEST_F(TrashTest, AFolderFilledAsItGoesStaysWholeAndListed)
{
    const Trash t = trash();
    Error error;
    const std::optional<TrashDirectory> home = t.homeTrash(true, &error);
    ASSERT_TRUE(home) << error.toString().toStdString();
    const QString folder = t.makeDirectory(*home, QStringLiteral("Late Support Files"), &error);
    ASSERT_FALSE(folder.isEmpty()) << error.toString().toStdString();
    const QString original = QDir::homePath() + QStringLiteral("/Late Support Files");

    {
        const OperationStepHook landing([&folder](const char* step) {
            if (qstrcmp(step, "empty folder checked") == 0)
                ASSERT_TRUE(writeFile(folder + QStringLiteral("/late.conf"), "late"));
        });
        EXPECT_FALSE(t.removeEmptyFolder(folder, &error));
    }
    EXPECT_EQ(readFile(folder + QStringLiteral("/late.conf")), QByteArray("late"));
    EXPECT_TRUE(exists(home->infoFilePath(QStringLiteral("Late Support Files"))));
    EXPECT_EQ(t.originalPath(folder, &error).toStdString(), original.toStdString()) << error.toString().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    const std::optional<QStringList> listed = ferlotest::trashList(environment);
    if (!listed)
        return;
    EXPECT_EQ(listed->filter(QLatin1Char(' ') + original).size(), 1) << listed->join(QLatin1Char('\n')).toStdString();
}

TEST_F(TrashTest, RefusesWhatCannotGoToTheTrash)
{
    const Trash t = trash();
    ASSERT_TRUE(writeFile(work + QStringLiteral("/x"), "x"));
    Error error;
    const QString inTrash = t.moveToTrash(work + QStringLiteral("/x"), &error);
    ASSERT_FALSE(inTrash.isEmpty());
    const QString mountPoint = work + QStringLiteral("/mounted");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    addMountLine(mountPoint);
    const QString readOnly = work + QStringLiteral("/cdrom");
    ASSERT_TRUE(writeFile(readOnly + QStringLiteral("/track.ogg"), "ogg"));
    addMountLine(readOnly, "iso9660", "ro,relatime");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/target")));
    ASSERT_TRUE(QFile::link(work + QStringLiteral("/target"), work + QStringLiteral("/link")));

    struct Case { QString path; int code; };
    const Case cases[] = {
        {work + QStringLiteral("/missing"), ENOENT},
        {homeTrash, EINVAL},
        {inTrash, EINVAL},
        {mountPoint, EBUSY},
        {readOnly + QStringLiteral("/track.ogg"), EROFS},
        {work + QStringLiteral("/link/.."), 0},
        {QStringLiteral("/"), 0},
        {QString(), 0},
    };
    for (const Case& c : cases) {
        for (const bool copying : {false, true}) {
            if (copying && c.code == EROFS)
                continue; // a copy leaves its item on the read-only volume
            error = Error();
            EXPECT_TRUE((copying ? t.copyToTrash(c.path, &error) : t.moveToTrash(c.path, &error)).isEmpty())
                << c.path.toStdString() << copying;
            EXPECT_TRUE(error.isSet()) << c.path.toStdString();
            if (c.code) {
                EXPECT_EQ(error.code, c.code) << c.path.toStdString() << ": " << error.toString().toStdString();
            }
        }
    }
    EXPECT_EQ(readFile(inTrash), QByteArray("x"));
    EXPECT_EQ(readFile(readOnly + QStringLiteral("/track.ogg")), QByteArray("ogg"));
    error = Error();
    const QString copiedTrack = t.copyToTrash(readOnly + QStringLiteral("/track.ogg"), &error);
    EXPECT_EQ(copiedTrack, homeTrash + QStringLiteral("/files/track.ogg")) << error.toString().toStdString();
    EXPECT_EQ(readFile(copiedTrack), QByteArray("ogg"));
    EXPECT_EQ(readFile(readOnly + QStringLiteral("/track.ogg")), QByteArray("ogg"));

    // A trailing slash still names the folder itself.
    error = Error();
    EXPECT_EQ(t.moveToTrash(work + QStringLiteral("/target/"), &error), homeTrash + QStringLiteral("/files/target"))
        << error.toString().toStdString();
}

TEST_F(TrashTest, InfoFilesFromElsewhereAreReadDefensively)
{
    struct Case { QByteArray text; bool valid; const char* path; };
    const Case cases[] = {
        {"[Trash Info]\nPath=/home/u/a%20b\nDeletionDate=2004-08-31T22:32:08\n", true, "/home/u/a b"},
        {"# note\n[Other]\nPath=/wrong\n[Trash Info]\nPath=rel/x\n", true, "rel/x"},
        {"Path=/no/group\n", false, ""},
        {"[Trash Info]\nDeletionDate=2004-08-31T22:32:08\n", false, ""},
        {"[Trash Info]\nPath=/home/u/../../etc/passwd\n", false, ""},
        {"[Trash Info]\nPath=rel/%2E%2E/x\n", false, ""},
        {"[Trash Info]\nPath=/a%00b\n", false, ""},
        {QByteArray("[Trash Info]\nPath=/") + QByteArray(TrashInfo::maximumSize, 'a'), false, ""},
    };
    for (const Case& c : cases) {
        Error error;
        const std::optional<TrashInfo> info = TrashInfo::parse(c.text, &error);
        EXPECT_EQ(bool(info), c.valid) << c.text.left(80).constData();
        if (info) {
            EXPECT_EQ(info->path(), QString::fromUtf8(c.path));
        }
    }
    Error error;
    const std::optional<TrashInfo> relative = TrashInfo::parse("[Trash Info]\nPath=rel/x\n", &error);
    EXPECT_TRUE(relative->originalPath(QString(), &error).isEmpty()); // no top directory to be relative to
    EXPECT_EQ(relative->originalPath(QStringLiteral("/media/usb"), &error), QStringLiteral("/media/usb/rel/x"));
    EXPECT_FALSE(relative->deletionDate());
}
