// The tags the tag fields offer: those of the folder's items, read through
// the file model from "user.xdg.tags", once each, in the order met, at most
// as many items as asked; unreadable or missing folders offer none.

#include "pane/editor/rowviews/KnownTags.h"
#include "platform/files/FileAnnotations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeTagged(const QString& path, const QStringList& tags)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return tags.isEmpty() || platform::FileAnnotations::setTags(path, tags, nullptr);
}

} // namespace

TEST(KnownTagsTest, TheFoldersItemsGiveTheirTagsOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!writeTagged(dir.filePath(QStringLiteral("probe")), {QStringLiteral("probe")}))
        GTEST_SKIP() << "the file system here keeps no user attributes";
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("probe"))));
    ASSERT_TRUE(writeTagged(dir.filePath(QStringLiteral("a.pdf")), {QStringLiteral("Invoices"), QStringLiteral("Paid")}));
    ASSERT_TRUE(writeTagged(dir.filePath(QStringLiteral("b.pdf")), {QStringLiteral("Paid"), QStringLiteral("a,b")}));
    ASSERT_TRUE(writeTagged(dir.filePath(QStringLiteral("plain.txt")), {}));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(platform::FileAnnotations::setTags(dir.filePath(QStringLiteral("sub")), {QStringLiteral("Folder")}, nullptr));

    QStringList found = ComVantorel_FerloKnownTags::inFolder(dir.path());
    found.sort();
    EXPECT_EQ(found, (QStringList{"Folder", "Invoices", "Paid", "a,b"}));
    EXPECT_LE(ComVantorel_FerloKnownTags::inFolder(dir.path(), 1).size(), 2) << "one item read";
    EXPECT_TRUE(ComVantorel_FerloKnownTags::inFolder(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(ComVantorel_FerloKnownTags::inFolder(QString()).isEmpty());
}
