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
