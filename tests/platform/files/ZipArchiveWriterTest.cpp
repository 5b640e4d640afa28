#include "platform/files/ArchiveUnpacker.h"
#include "platform/files/TreeRemover.h"
#include "platform/files/ZipArchiveWriter.h"

#include "FileTestHelpers.h"
#include "tests/support/ArchiveFixture.h"
#include "tests/support/ProcessLocale.h"
#include "tests/support/ScopedMount.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

using platform::ZipArchiveWriter;
using ferlotest::ProcessLocale;
using filetest::readFile;
using filetest::writeFile;

namespace {

class ZipArchiveWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(path("in")));
    }
    // A name that is no UTF-8 cannot be removed through QString paths, so
    // the folder goes by its bytes rather than staying behind in /tmp.
    void TearDown() override
    {
        platform::Error error;
        EXPECT_TRUE(platform::TreeRemover::remove(filetest::native(root_.path()), {}, &error))
            << error.description.toStdString();
    }
    QString path(const char* relative) const { return root_.filePath(QLatin1String(relative)); }
    QTemporaryDir root_;
};

TEST_F(ZipArchiveWriterTest, FolderRoundTripsWithItsFilesAndLinks)
{
    ASSERT_TRUE(QDir().mkpath(path("Photos/inner")));
    writeFile(path("Photos/a.jpg"), "A", 0600);
    writeFile(path("Photos/inner/b.jpg"), QByteArray(300000, 'b'));
    ASSERT_EQ(::symlink("a.jpg", filetest::native(path("Photos/latest")).constData()), 0);
    ZipArchiveWriter::Contents written;
    platform::Error error;
    ASSERT_TRUE(ZipArchiveWriter::create({path("Photos")}, path("Photos.zip"), &written, &error))
        << error.description.toStdString();
    EXPECT_EQ(written.entries, 5);
    EXPECT_EQ(written.bytes, 300001);
    EXPECT_TRUE(ZipArchiveWriter::verify(path("Photos.zip"), written, &error));

    ASSERT_TRUE(QDir().mkpath(path("out")));
    const QString unpacked = platform::ArchiveUnpacker::unpack({path("Photos.zip")}, path("out"),
                                                               {quint64(1) << 24, 100}, &error);
    ASSERT_EQ(unpacked, path("out/Photos")) << error.description.toStdString();
    EXPECT_EQ(readFile(path("out/Photos/inner/b.jpg")), QByteArray(300000, 'b'));
    EXPECT_EQ(QFileInfo(path("out/Photos/latest")).symLinkTarget(), path("out/Photos/a.jpg"));
    EXPECT_EQ(QFileInfo(path("out/Photos/a.jpg")).permissions() & QFileDevice::ReadOther, 0);
}

TEST_F(ZipArchiveWriterTest, AnExistingArchiveIsNeverReplaced)
{
    writeFile(path("a.txt"), "new");
    writeFile(path("a.txt.zip"), "old");
    platform::Error error;
    EXPECT_FALSE(ZipArchiveWriter::create({path("a.txt")}, path("a.txt.zip"), nullptr, &error));
    EXPECT_EQ(readFile(path("a.txt.zip")), QByteArray("old"));
    EXPECT_FALSE(ZipArchiveWriter::create({path("missing")}, path("m.zip"), nullptr, &error));
    EXPECT_FALSE(QFileInfo::exists(path("m.zip")));
}

TEST_F(ZipArchiveWriterTest, VerifyFindsDamageAndMissingEntries)
{
    writeFile(path("a.txt"), QByteArray(100000, 'x') + "end");
    ZipArchiveWriter::Contents written;
    platform::Error error;
    ASSERT_TRUE(ZipArchiveWriter::create({path("a.txt")}, path("a.zip"), &written, &error));
    ZipArchiveWriter::Contents more = written;
    ++more.entries;
    EXPECT_FALSE(ZipArchiveWriter::verify(path("a.zip"), more, &error));

    QFile zip(path("a.zip"));
    ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
    QByteArray bytes = zip.readAll();
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
    zip.seek(0);
    zip.write(bytes);
    zip.close();
    EXPECT_FALSE(ZipArchiveWriter::verify(path("a.zip"), written, &error));
    EXPECT_TRUE(error.isSet());
}

TEST_F(ZipArchiveWriterTest, AnArchiveIsNamedOnlyOnceItIsComplete)
{
    writeFile(path("in/a.txt"), QByteArray(70000, 'a'));
    platform::Error error;
    ASSERT_TRUE(ZipArchiveWriter::createWhenComplete({path("in/a.txt")}, path("in/a.txt.zip"), true, &error))
        << error.description.toStdString();
    EXPECT_TRUE(ZipArchiveWriter::verify(path("in/a.txt.zip"), {1, 70000}, &error));
    // A taken name and an item that cannot be packed leave nothing, named or hidden, behind.
    EXPECT_FALSE(ZipArchiveWriter::createWhenComplete({path("in/a.txt")}, path("in/a.txt.zip"), true, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_FALSE(ZipArchiveWriter::createWhenComplete({path("in/gone")}, path("in/gone.zip"), true, &error));
    EXPECT_EQ(QDir(path("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("a.txt"), QStringLiteral("a.txt.zip")}));
}

} // namespace

namespace {

// Names must not depend on the user's locale: a user with LANG=C still gets
// names marked as UTF-8 by other programs, and names that are no UTF-8 at
// all come back from a UTF-8 locale too.
TEST_F(ZipArchiveWriterTest, NamesOutsideAsciiRoundTripAsTheyAre)
{
    const QString photos = root_.filePath(QStringLiteral("in/Fotos ä"));
    const QByteArray folder = filetest::native(photos);
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    filetest::writeFile(folder + "/caf\xc3\xa9.txt", "utf8");
    filetest::writeFile(folder + "/" + filetest::latin1Name(), "latin1");
    {
        // Another program's archive, whose names are marked as UTF-8.
        const ProcessLocale utf8("C.UTF-8");
        ASSERT_TRUE(utf8.isSet());
        ASSERT_TRUE(ferlotest::ArchiveFixture::write(path("in/marked.zip"), ferlotest::ArchiveFixture::Format::Zip,
                                                     {ferlotest::ArchiveFixture::file("Marked \xc3\xa4/\xc3\xa9.txt", "m")}));
    }
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const ProcessLocale current(locale);
        ASSERT_TRUE(current.isSet());
        const QString out = path("out-") + QLatin1String(locale);
        const QString zip = path("in/names-") + QLatin1String(locale) + QStringLiteral(".zip");
        platform::Error error;
        ASSERT_TRUE(ZipArchiveWriter::createWhenComplete({photos}, zip, true, &error))
            << error.description.toStdString();
        ASSERT_TRUE(QDir().mkpath(out));
        const QString unpacked = platform::ArchiveUnpacker::unpack({zip}, out, {quint64(1) << 20, 100}, &error);
        ASSERT_EQ(unpacked, out + QStringLiteral("/Fotos ä")) << error.description.toStdString();
        EXPECT_EQ(readFile(filetest::native(unpacked) + "/caf\xc3\xa9.txt"), QByteArray("utf8"));
        EXPECT_EQ(readFile(filetest::native(unpacked) + "/" + filetest::latin1Name()), QByteArray("latin1"));

        const QString marked = platform::ArchiveUnpacker::unpack({path("in/marked.zip")}, out, {quint64(1) << 20, 100}, &error);
        ASSERT_EQ(marked, out + QStringLiteral("/Marked ä")) << error.description.toStdString();
        EXPECT_EQ(readFile(filetest::native(marked) + "/\xc3\xa9.txt"), QByteArray("m"));
    }
}

} // namespace

namespace {

// Incompressible bytes, so that the archive is as large as the file.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

TEST_F(ZipArchiveWriterTest, AFullDiskIsNamedAsTheCauseAndLeavesNothing)
{
    const ferlotest::ScopedMount small = ferlotest::ScopedMount::tmpfs(path("small"));
    if (!small.isMounted())
        GTEST_SKIP() << small.why().toStdString();
    writeFile(path("in/big.bin"), noise(6 << 20)); // more than the small volume holds
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "created under its name" : "named once complete");
        const QString archive = path("small/big.zip");
        platform::Error error;
        const bool made = named ? ZipArchiveWriter::create({path("in/big.bin")}, archive, nullptr, &error)
                                : ZipArchiveWriter::createWhenComplete({path("in/big.bin")}, archive, false, &error);
        EXPECT_FALSE(made);
        EXPECT_EQ(error.code, ENOSPC) << error.description.toStdString();
        EXPECT_TRUE(error.description.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << error.description.toStdString();
        EXPECT_TRUE(QDir(path("small")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

} // namespace
