#include "platform/metadata/FileTypes.h"
#include "platform/metadata/UniformTypes.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QByteArray jpegBytes = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffdb0043");
// An empty ZIP archive: only the end-of-central-directory record.
const QByteArray zipBytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString make(const QString& name, const QByteArray& contents)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(FileTypesTest, IdentifiersByNameAndContent)
{
    struct Case { QString name; QByteArray contents; const char* identifier; QStringList alsoConformsTo; };
    const Case cases[] = {
        {"notes.txt", "hello\n", "public.plain-text", {"public.text", "public.content"}},
        {"photo.jpg", jpegBytes, "public.jpeg", {"public.image", "public.data"}},
        {"renamed.bin", jpegBytes, "public.jpeg", {"public.image"}}, // the content decides
        {"bundle.zip", zipBytes, "public.zip-archive", {"public.archive"}},
        {"paper.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n", "com.adobe.pdf", {"public.content"}},
        {"report.docx", zipBytes, "org.openxmlformats.wordprocessingml.document",
         {"public.zip-archive", "public.archive", "public.content"}},
        {"noise", QByteArray::fromHex("00ff13a7000000f0e1d2c3b4a5968778695a4b3c2d1e0f00"), "public.data", {"public.item"}},
        {"run.sh", "#!/bin/sh\necho hi\n", "public.shell-script", {"public.script", "public.text"}},
        {"app.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=a\n", "com.apple.application-bundle",
         {"com.apple.application", "public.plain-text"}}, // this MIME type's own parent
    };
    for (const Case& c : cases) {
        const QString path = make(c.name, c.contents);
        Error error;
        EXPECT_EQ(FileTypes::identifierForFile(path, &error), QString::fromLatin1(c.identifier)) << c.name.toStdString();
        const QStringList types = FileTypes::contentTypesForFile(path, &error);
        EXPECT_EQ(types.value(0), QString::fromLatin1(c.identifier));
        for (const QString& parent : c.alsoConformsTo)
            EXPECT_TRUE(types.contains(parent)) << c.name.toStdString() << " is not " << parent.toStdString();
        EXPECT_FALSE(error.isSet());
    }
    // Not text, and not a disk image either: only its own parents count.
    EXPECT_FALSE(FileTypes::contentTypesForFile(dir.filePath("photo.jpg"), nullptr).contains("public.text"));
    EXPECT_FALSE(FileTypes::contentTypesForFile(dir.filePath("app.desktop"), nullptr).contains("public.disk-image"));

    // An empty file with no telling name is data all the same.
    EXPECT_TRUE(FileTypes::contentTypesForFile(make("empty", {}), nullptr).contains("public.data"));
}

TEST_F(FileTypesTest, FoldersLinksAndSpecialFiles)
{
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = make("target.txt", "x");
    ASSERT_TRUE(QFile::link(target, dir.filePath("link")));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    ASSERT_TRUE(QFile::link(folder, dir.filePath("folder-link")));
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(FileTypes::identifierForFile(folder, nullptr), "public.folder");
    EXPECT_EQ(FileTypes::contentTypesForFile(folder, nullptr),
              QStringList({"public.folder", "public.directory", "public.item"}));
    for (const char* link : {"link", "dangling", "folder-link"}) {
        const QString path = dir.filePath(QString::fromLatin1(link));
        EXPECT_EQ(FileTypes::identifierForFile(path, nullptr), "public.symlink") << link;
        EXPECT_TRUE(FileTypes::contentTypesForFile(path, nullptr).contains("com.apple.alias-file")) << link;
        EXPECT_TRUE(UniformTypes::conformsTo(FileTypes::identifierForFile(path, nullptr), "com.apple.alias-file"));
    }
    // A FIFO is never opened, so asking cannot hang.
    const QStringList fifoTypes = FileTypes::contentTypesForFile(fifo, nullptr);
    EXPECT_TRUE(UniformTypes::isDynamic(fifoTypes.value(0)));
    EXPECT_TRUE(fifoTypes.contains("public.item"));
    EXPECT_FALSE(fifoTypes.contains("public.data"));

    Error error;
    EXPECT_EQ(FileTypes::identifierForFile(dir.filePath("missing"), &error), "");
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(FileTypes::contentTypesForFile(dir.filePath("missing"), nullptr).isEmpty());
}

TEST_F(FileTypesTest, KindNames)
{
    const QMimeDatabase database;
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder")));
    const QString text = make("notes.txt", "hello\n");
    ASSERT_TRUE(QFile::link(text, dir.filePath("alias")));
    EXPECT_EQ(FileTypes::kindForFile(dir.filePath("folder"), nullptr), "Folder");
    EXPECT_EQ(FileTypes::kindForFile(dir.filePath("alias"), nullptr), "Alias");
    EXPECT_EQ(FileTypes::kindForFile(text, nullptr), database.mimeTypeForName("text/plain").comment());
    const QString script = make("run.py", "#!/usr/bin/python3\nprint(1)\n");
    EXPECT_EQ(FileTypes::kindForFile(script, nullptr),
              database.mimeTypeForName(FileTypes::mimeTypeForFile(script, nullptr)).comment());
    EXPECT_EQ(FileTypes::kindForFile(dir.filePath("missing"), nullptr), "");
}

TEST_F(FileTypesTest, UnreadableFileIsJudgedByItsName)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = make("locked.pdf", "%PDF-1.4\n");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0), 0);
    Error error;
    EXPECT_EQ(FileTypes::identifierForFile(path, &error), "com.adobe.pdf");
    EXPECT_FALSE(error.isSet());
}

// Common files whose name alone decides their type: the answer without
// reading them is the one the MIME database gives when it reads them, type
// and kind alike.
TEST_F(FileTypesTest, TypesTheNameDecidesAreThoseTheContentGives)
{
    const QMimeDatabase database;
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");
    const QByteArray gzip = QByteArray::fromHex("1f8b0800000000000003030000000000000000");
    const QByteArray mp3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + QByteArray::fromHex("fffb9000");
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"notes.txt", "hello\n"},
        {"paper.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"},
        {"photo.jpg", jpegBytes},
        {"photo.jpeg", jpegBytes},
        {"image.png", png},
        {"anim.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
        {"bundle.zip", zipBytes},
        {"report.docx", zipBytes},
        {"sheet.xlsx", zipBytes},
        {"page.html", "<!DOCTYPE html>\n<html><body>x</body></html>\n"},
        {"data.json", "{\"a\": 1}\n"},
        {"song.mp3", mp3},
        {"backup.tar.gz", gzip},
        {"drawing.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"},
        {"table.csv", "a,b\n1,2\n"},
        {"run.sh", "#!/bin/sh\necho hi\n"},
    };
    for (const auto& c : cases) {
        const QString path = make(QString::fromLatin1(c.name), c.contents);
        const QMimeType byContent = database.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
        // The premise: reading the file changes nothing for these names.
        ASSERT_EQ(database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(), byContent.name()) << c.name;
        Error error;
        EXPECT_EQ(FileTypes::mimeTypeForFile(path, &error), byContent.name()) << c.name;
        EXPECT_EQ(FileTypes::kindForFile(path, &error), byContent.comment()) << c.name;
        EXPECT_FALSE(error.isSet()) << c.name;
    }
}

// A name no type claims, none at all, or one that several types claim,
// leaves the type to the first bytes.
TEST_F(FileTypesTest, FilesTheNameDoesNotDecideAreSniffed)
{
    const QMimeDatabase database;
    const struct {
        const char* name;
        QByteArray contents;
        const char* mimeType;
    } cases[] = {
        {"scan", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "application/pdf"},
        {"picture.unknownext", jpegBytes, "image/jpeg"},
        {"image.qqq", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), "image/png"},
        {"setup", "#!/bin/sh\necho hi\n", "application/x-shellscript"},
        {"notes-without-dot", "plain words\n", "text/plain"},
        {"tool.py", "#!/usr/bin/python3\nprint(1)\n", "text/x-python3"}, // Python 2 and 3 both claim ".py"
        {"legacy.py", "#!/usr/bin/python2\nprint 1\n", "text/x-python"},
    };
    for (const auto& c : cases) {
        const QString path = make(QString::fromLatin1(c.name), c.contents);
        EXPECT_EQ(FileTypes::mimeTypeForFile(path, nullptr), QString::fromLatin1(c.mimeType)) << c.name;
        EXPECT_EQ(FileTypes::kindForFile(path, nullptr), database.mimeTypeForName(c.mimeType).comment()) << c.name;
    }
    // The mode a caller read already gives the same answers, and a folder's
    // or link's without looking at the item.
    const QString pdf = dir.filePath("scan");
    EXPECT_EQ(FileTypes::mimeTypeForFile(pdf, quint32(S_IFREG | 0644)), "application/pdf");
    EXPECT_EQ(FileTypes::mimeTypeForFile(dir.filePath("missing"), quint32(S_IFDIR | 0755)), "inode/directory");
    EXPECT_EQ(FileTypes::mimeTypeForFile(dir.filePath("missing"), quint32(S_IFLNK | 0777)), "inode/symlink");
}

// What a type says of its files is worked out once and is the same for
// every file of the type.
TEST_F(FileTypesTest, TypeFactsAreThoseOfTheType)
{
    const FileTypes::TypeFacts pdf = FileTypes::factsForMimeType("application/pdf");
    EXPECT_EQ(pdf.identifier, "com.adobe.pdf");
    EXPECT_EQ(pdf.typeTree, UniformTypes::typeTreeForMimeType("application/pdf"));
    EXPECT_EQ(pdf.kind, QMimeDatabase().mimeTypeForName("application/pdf").comment());
    EXPECT_EQ(FileTypes::factsForMimeType("application/pdf").typeTree, pdf.typeTree);
    EXPECT_EQ(FileTypes::factsForMimeType("inode/directory").kind, "Folder");
    EXPECT_TRUE(FileTypes::factsForMimeType("").identifier.isEmpty());
}
