#include "platform/ipc/FileManagerWindow.h"

#include <gtest/gtest.h>

using platform::FileManagerWindow;

// Every reveal sends this one call, so its URI form decides whether names
// with URI delimiters or non-ASCII letters reach the file manager intact.
TEST(FileManagerWindowTest, ShowItemsCarriesFullyEncodedFileUris)
{
    const QDBusMessage call = FileManagerWindow::showItemsCall(
        {QStringLiteral("/tmp/a#b %c.pdf"), QStringLiteral("/home/u/Caf\u00e9")});
    EXPECT_EQ(call.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(call.service(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/FileManager1"));
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.member(), QStringLiteral("ShowItems"));
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments().at(0).toStringList(),
              (QStringList{QStringLiteral("file:///tmp/a%23b%20%25c.pdf"), QStringLiteral("file:///home/u/Caf%C3%A9")}));
    EXPECT_EQ(call.arguments().at(1).toString(), QString());
}
