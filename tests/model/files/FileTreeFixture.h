#pragma once

#include "tests/pemmet/SystemInfoFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small tree of real files with everything the file attributes read, made
// afresh for each test below the work folder of a user of our own
// (SystemInfoFixture: home, XDG folders, Trash and mount table in a temporary
// folder):
//
//   tree/
//     plain.txt          "hello world\n" (12 bytes), no annotations
//     tagged.txt         tags, comment, download source and colour label in xattrs
//     .hidden            a hidden file (4 bytes)
//     link.txt           symbolic link to plain.txt
//     document.pdf       two-page PDF ("First page", "Second page") with title,
//                        author and keywords
//     photo.jpg          JPEG 16x8 with EXIF date taken 2019:07:04 18:30:15 and
//                        IPTC keywords "holiday", "beach"
//     archive.zip        zip of a.txt and b.txt
//     empty.dat          0 bytes
//     a.b.c              a name with two dots
//     folder/            child.txt (5 bytes), .secret (3 bytes), nested/deep.txt (4 bytes)
//     emptyfolder/
//
// The builder is a plain function too (FileTree::build), for tests that want
// the tree somewhere else.
struct FileTree {
    // The annotations of tagged.txt.
    static inline const QStringList tags = {QStringLiteral("Red"), QStringLiteral("Project X")};
    static inline const QString comment = QStringLiteral("A comment for the file");
    static inline const QString originUrl = QStringLiteral("https://downloads.example.com/files/tagged.txt");
    static inline const QString referrerUrl = QStringLiteral("https://www.example.com/page.html");
    // The stored label number 6 is colour index 1.
    static constexpr int labelNumber = 6;
    static constexpr unsigned labelColourIndex = 1;
    static inline const QString exifDateTaken = QStringLiteral("2019:07:04 18:30:15");
    static inline const QStringList photoKeywords = {QStringLiteral("holiday"), QStringLiteral("beach")};
    static inline const QStringList pdfPages = {QStringLiteral("First page"), QStringLiteral("Second page")};
    static inline const QString pdfKeywords = QStringLiteral("invoice, march");

    QString root;
    QString plain, tagged, hidden, link, pdf, jpeg, zip, empty, dotted;
    QString folder, child, secret, nested, deep, emptyFolder;

    // Makes the tree in `root` (made when missing); false when any part fails.
    bool build(const QString& rootPath);

    // Sets one extended attribute (a full name such as "user.xdg.tags").
    static bool setXattr(const QString& path, const QByteArray& name, const QByteArray& value);
    static bool writeFile(const QString& path, const QByteArray& bytes);
};

class FileTreeFixture : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        ASSERT_TRUE(tree.build(work + QStringLiteral("/tree")));
    }
    // Drops the pane bundle installImporter() installed.
    void TearDown() override;

    // Installs, as the program's bundle, a pane bundle in the temporary
    // folder whose "ferloimporter" is `importer`, so that text conditions
    // read PDF files through it.
    void installImporter(const QString& importer);

    FileTree tree;
};
