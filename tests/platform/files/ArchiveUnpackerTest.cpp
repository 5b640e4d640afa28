#include "platform/files/ArchiveUnpacker.h"

#include "tests/support/ArchiveFixture.h"

#include "FileTestHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using platform::ArchiveUnpacker;
using Fixture = ferlotest::ArchiveFixture;
using filetest::readFile;
using filetest::writeFile;

namespace {

// A folder "outside" that hostile archives aim at, and below it the folder
// "box" that holds the archive and receives what it unpacks.
class ArchiveUnpackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(box()));
        writeFile(root_.filePath(QStringLiteral("sentinel")), "keep");
    }

    QString box() const { return root_.filePath(QStringLiteral("box")); }

    QString makeArchive(const QString& name, Fixture::Format format, const QList<Fixture::Entry>& entries)
    {
        const QString path = box() + QLatin1Char('/') + name;
        EXPECT_TRUE(Fixture::write(path, format, entries)) << name.toStdString();
        return path;
    }

    static ArchiveUnpacker::Limits roomyLimits() { return {quint64(64) << 20, 1000}; }

    // Everything below the test's root but the archive itself, sorted.
    QStringList contentsBesides(const QString& archive) const
    {
        QStringList found;
        QDir top(root_.path());
        const auto entries = [&](const QString& folder, const auto& self) -> void {
            for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                     QDir::NoDotAndDotDot)) {
                if (info.filePath() == archive)
                    continue;
                found << top.relativeFilePath(info.filePath());
                if (info.isDir() && !info.isSymLink())
                    self(info.filePath(), self);
            }
        };
        entries(root_.path(), entries);
        found.sort();
        return found;
    }

    QTemporaryDir root_;
};

struct HostileCase {
    const char* what;
    QList<Fixture::Entry> entries;
};

// Each archive tries to reach "outside" (the test's root) or to leave a way
// out behind: none may write anything but the refusal, and nothing may stay.
TEST_F(ArchiveUnpackerTest, HostileArchivesWriteNothingAndLeaveNothing)
{
    const QList<HostileCase> cases{
        {"parent folder", {Fixture::file("ok.txt", "ok"), Fixture::file("../evil.txt", "evil")}},
        {"deep parent", {Fixture::file("a/b/../../../evil.txt", "evil")}},
        {"absolute path", {Fixture::file("/tmp/ferlo-evil.txt", "evil")}},
        {"link to an absolute target", {Fixture::link("etc", "/etc")}},
        {"link that climbs out", {Fixture::folder("d"), Fixture::link("d/up", "../../sentinel")}},
        {"links that climb out together",
         {Fixture::folder("d1"), Fixture::folder("d1/d2"), Fixture::link("d1/d2/l", "../.."),
          Fixture::link("x", "d1/d2/l/..")}},
        {"writing through a link", {Fixture::folder("sub"), Fixture::link("s", "sub"), Fixture::file("s/f", "x")}},
        {"hard link out", {Fixture::hardLink("h", "../sentinel")}},
        {"hard link to a missing file", {Fixture::hardLink("h", "nothing")}},
        {"over-long name", {Fixture::file(QByteArray(256, 'n'), "x")}},
    };
    for (const HostileCase& test : cases) {
        SCOPED_TRACE(test.what);
        const QString archive = makeArchive(QStringLiteral("hostile.tar.gz"), Fixture::Format::TarGzip, test.entries);
        platform::Error error;
        EXPECT_TRUE(ArchiveUnpacker::unpack({archive}, box(), roomyLimits(), &error).isEmpty());
        EXPECT_TRUE(error.isSet());
        EXPECT_EQ(contentsBesides(archive), QStringList({QStringLiteral("box"), QStringLiteral("sentinel")}));
        EXPECT_EQ(readFile(root_.filePath(QStringLiteral("sentinel"))), QByteArray("keep"));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/ferlo-evil.txt")));
        QFile::remove(archive);
    }
}

TEST_F(ArchiveUnpackerTest, ZipBombIsCutOffAtTheLimit)
{
    // 64 MiB of zeros pack into a few dozen kilobytes.
    const QString archive = makeArchive(QStringLiteral("bomb.zip"), Fixture::Format::Zip,
                                        {Fixture::zeros("zeros.bin", qint64(64) << 20)});
    ASSERT_LT(QFileInfo(archive).size(), 1 << 20);
    platform::Error error;
    EXPECT_TRUE(ArchiveUnpacker::unpack({archive}, box(), {quint64(4) << 20, 1000}, &error).isEmpty());
    EXPECT_TRUE(error.description.contains(QLatin1String("more than"))) << error.description.toStdString();
    EXPECT_EQ(contentsBesides(archive), QStringList({QStringLiteral("box"), QStringLiteral("sentinel")}));
}

TEST_F(ArchiveUnpackerTest, TooManyEntriesAreRefused)
{
    QList<Fixture::Entry> entries;
    for (int i = 0; i < 20; ++i)
        entries << Fixture::file("f" + QByteArray::number(i), "x");
    const QString archive = makeArchive(QStringLiteral("many.zip"), Fixture::Format::Zip, entries);
    platform::Error error;
    EXPECT_TRUE(ArchiveUnpacker::unpack({archive}, box(), {quint64(1) << 20, 10}, &error).isEmpty());
    EXPECT_EQ(contentsBesides(archive), QStringList({QStringLiteral("box"), QStringLiteral("sentinel")}));
}

TEST_F(ArchiveUnpackerTest, OneItemAtTheTopBecomesThatItemUnderAFreeName)
{
    const QString archive = makeArchive(QStringLiteral("photos.tar.gz"), Fixture::Format::TarGzip,
                                        {Fixture::folder("Photos"), Fixture::file("Photos/a.jpg", "A"),
                                         Fixture::link("Photos/latest", "a.jpg"), Fixture::hardLink("Photos/b.jpg", "Photos/a.jpg")});
    ASSERT_TRUE(QDir().mkpath(box() + QStringLiteral("/Photos")));
    platform::Error error;
    const QString placed = ArchiveUnpacker::unpack({archive}, box(), roomyLimits(), &error);
    ASSERT_EQ(placed, box() + QStringLiteral("/Photos 2")) << error.description.toStdString();
    EXPECT_EQ(readFile(placed + QStringLiteral("/a.jpg")), QByteArray("A"));
    EXPECT_EQ(readFile(placed + QStringLiteral("/b.jpg")), QByteArray("A"));
    EXPECT_EQ(QFileInfo(placed + QStringLiteral("/latest")).symLinkTarget(), placed + QStringLiteral("/a.jpg"));
    // No hidden folder stays behind.
    EXPECT_EQ(QDir(box()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(ArchiveUnpackerTest, SeveralItemsAtTheTopGoIntoAFolderNamedAfterTheArchive)
{
    const QString archive = makeArchive(QStringLiteral("notes.zip"), Fixture::Format::Zip,
                                        {Fixture::file("./a.txt", "a"), Fixture::file("b.txt", "b")});
    platform::Error error;
    const QString placed = ArchiveUnpacker::unpack({archive}, box(), roomyLimits(), &error);
    ASSERT_EQ(placed, box() + QStringLiteral("/notes")) << error.description.toStdString();
    EXPECT_EQ(readFile(placed + QStringLiteral("/a.txt")), QByteArray("a"));
    EXPECT_EQ(readFile(placed + QStringLiteral("/b.txt")), QByteArray("b"));
}

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

mode_t permissionsOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST_F(ArchiveUnpackerTest, StoredModesAreTakenLessTheUmask)
{
    const QList<Fixture::Entry> entries{
        Fixture::withPermissions(Fixture::folder("open"), 0777),
        Fixture::withPermissions(Fixture::file("open/all.sh", "#!/bin/sh"), 0777),
        Fixture::withPermissions(Fixture::file("open/shared.txt", "s"), 0666),
        Fixture::withPermissions(Fixture::file("open/setid", "x"), 06755),
        Fixture::withPermissions(Fixture::file("open/locked.txt", "l"), 0400),
    };
    const struct {
        mode_t umask;
        mode_t folder, all, shared, setid, locked;
    } cases[] = {
        {022, 0755, 0755, 0644, 0755, 0600},
        {027, 0750, 0750, 0640, 0750, 0600},
        {077, 0700, 0700, 0600, 0700, 0600},
        {0, 0777, 0777, 0666, 0755, 0600},
    };
    for (const Fixture::Format format : {Fixture::Format::TarGzip, Fixture::Format::Zip}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << " format " << int(format));
            const QString name = format == Fixture::Format::Zip ? QStringLiteral("modes.zip") : QStringLiteral("modes.tar.gz");
            const QString archive = makeArchive(name, format, entries);
            platform::Error error;
            QString placed;
            {
                const ScopedUmask mask(c.umask);
                placed = ArchiveUnpacker::unpack({archive}, box(), roomyLimits(), &error);
            }
            ASSERT_FALSE(placed.isEmpty()) << error.description.toStdString();
            EXPECT_EQ(permissionsOf(placed), c.folder);
            EXPECT_EQ(permissionsOf(placed + QStringLiteral("/all.sh")), c.all);
            EXPECT_EQ(permissionsOf(placed + QStringLiteral("/shared.txt")), c.shared);
            EXPECT_EQ(permissionsOf(placed + QStringLiteral("/setid")), c.setid);
            EXPECT_EQ(permissionsOf(placed + QStringLiteral("/locked.txt")), c.locked);
            ASSERT_TRUE(QDir(placed).removeRecursively());
            ASSERT_TRUE(QFile::remove(archive));
        }
    }
}

TEST_F(ArchiveUnpackerTest, NoArchiveAndNoEntriesAreErrors)
{
    writeFile(box() + QStringLiteral("/plain.txt"), "just text");
    platform::Error error;
    EXPECT_TRUE(ArchiveUnpacker::unpack({box() + QStringLiteral("/plain.txt")}, box(), roomyLimits(), &error).isEmpty());
    EXPECT_TRUE(error.isSet());
    const QString empty = makeArchive(QStringLiteral("empty.zip"), Fixture::Format::Zip, {});
    EXPECT_TRUE(ArchiveUnpacker::unpack({empty}, box(), roomyLimits(), &error).isEmpty());
    EXPECT_EQ(QDir(box()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(ArchiveUnpackerTest, PartsOfMultiPartArchivesAreFoundFromAnyPart)
{
    for (const char* name : {"a.part1.rar", "a.part2.rar", "a.part3.rar", "b.rar", "b.r00", "b.r01", "c.7z.001",
                             "c.7z.002", "lone.part2.rar"})
        writeFile(box() + QLatin1Char('/') + QLatin1String(name), "x");
    const auto parts = [this](const char* name) {
        QStringList names;
        for (const QString& part : ArchiveUnpacker::partsOfArchive(box() + QLatin1Char('/') + QLatin1String(name)))
            names << QFileInfo(part).fileName();
        return names.join(QLatin1Char(' '));
    };
    EXPECT_EQ(parts("a.part2.rar"), QStringLiteral("a.part1.rar a.part2.rar a.part3.rar"));
    EXPECT_EQ(parts("b.r01"), QStringLiteral("b.rar b.r00 b.r01"));
    EXPECT_EQ(parts("c.7z.001"), QStringLiteral("c.7z.001 c.7z.002"));
    EXPECT_EQ(parts("lone.part2.rar"), QStringLiteral("lone.part2.rar"));
    EXPECT_EQ(ArchiveUnpacker::folderNameForArchive(QStringLiteral("/x/photos.tar.gz")), QStringLiteral("photos"));
    EXPECT_EQ(ArchiveUnpacker::folderNameForArchive(QStringLiteral("/x/a.part1.rar")), QStringLiteral("a"));
    EXPECT_EQ(ArchiveUnpacker::folderNameForArchive(QStringLiteral("/x/.zip")), QStringLiteral(".zip"));
}

TEST_F(ArchiveUnpackerTest, LimitsLeaveAReserveOfTheVolume)
{
    platform::Error error;
    const ArchiveUnpacker::Limits limits = ArchiveUnpacker::limitsForDirectory(box(), &error);
    EXPECT_FALSE(error.isSet());
    EXPECT_LT(limits.maximumBytes, quint64(QStorageInfo(box()).bytesAvailable()));
    ArchiveUnpacker::limitsForDirectory(box() + QStringLiteral("/missing"), &error);
    EXPECT_TRUE(error.isSet());
}

} // namespace
