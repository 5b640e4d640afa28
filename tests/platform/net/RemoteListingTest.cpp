#include "platform/net/RemoteListing.h"
#include "platform/net/RemoteUrl.h"

#include <gtest/gtest.h>

namespace {

QStringList described(const std::optional<QList<platform::RemoteItem>>& items)
{
    QStringList result;
    for (const platform::RemoteItem& item : items.value_or(QList<platform::RemoteItem>()))
        result << platform::remotePath(item.url) + (item.isSymbolicLink ? QStringLiteral(" link") : QString());
    return result;
}

const QUrl folder(QStringLiteral("ftp://h/dir/"));

TEST(RemoteListingTest, ReadsMachineListingsWithoutDotsOrLinksAsFolders)
{
    const QByteArray text = "type=cdir;perm=el; .\r\ntype=pdir; ..\r\ntype=file;size=3; a b.txt\r\n"
                            "type=dir;modify=1; sub\r\ntype=OS.unix=symlink;size=9; key\r\ngarbage\r\n";
    EXPECT_EQ(described(platform::RemoteListing::fromMachineListing(text, folder)),
              (QStringList{QStringLiteral("/dir/a b.txt"), QStringLiteral("/dir/sub/"), QStringLiteral("/dir/key link")}));
}

TEST(RemoteListingTest, ReadsLongListings)
{
    const QByteArray text = "total 8\n"
                            "drwxr-xr-x    2 0 0     4096 Dec 12 17:00 sub dir\n"
                            "-rw-r--r--    1 0 0        3 Dec 12 17:00  leading space.txt\n"
                            "lrwxrwxrwx    1 0 0        9 Dec 12  2025 key -> /home/u/.ssh/id_rsa\n"
                            "drwxr-xr-x    2 0 0     4096 Dec 12 17:00 ..\n";
    EXPECT_EQ(described(platform::RemoteListing::fromLongListing(text, folder)),
              (QStringList{QStringLiteral("/dir/sub dir/"), QStringLiteral("/dir/ leading space.txt"),
                           QStringLiteral("/dir/key link")}));
}

TEST(RemoteListingTest, ReadsMultistatusAndRefusesOtherAnswers)
{
    const QUrl dav(QStringLiteral("https://h/dav/dir/"));
    const QByteArray xml = R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">
        <D:response><D:href>/dav/dir/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>
        <D:response><D:href>/dav/dir/a%20b.txt</D:href><D:propstat><D:prop><D:resourcetype/></D:prop></D:propstat></D:response>
        <D:response><D:href>https://h/dav/dir/sub/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>
        <D:response><D:href>/elsewhere/x</D:href></D:response>
        </D:multistatus>)";
    platform::Error error;
    EXPECT_EQ(described(platform::RemoteListing::fromMultistatus(xml, dav, &error)),
              (QStringList{QStringLiteral("/dav/dir/a b.txt"), QStringLiteral("/dav/dir/sub/")}));
    EXPECT_FALSE(platform::RemoteListing::fromMultistatus("<html>not dav</html>", dav, &error).has_value());
    EXPECT_EQ(error.code, platform::remoteBadListingCode);
    EXPECT_FALSE(platform::RemoteListing::fromMultistatus("<D:multistatus xmlns:D=\"DAV:\"><D:resp", dav, &error));
}

} // namespace
