#include "model/engine/Sweeper.h"

#include <gtest/gtest.h>

namespace {

using Interface = ComVantorel_FerloSweeper;
using Entry = ComVantorel_FerloAppSweepEntry;

Interface::UninstallRequest request()
{
    return {{Entry::appSweepEntryWithPath("/home/u/.config/writer", Entry::File)},
            "/home/u/.local/share/Trash/files/writer.desktop",
            "Writer",
            QByteArray("PNG"),
            "/home/u/.local/share/Trash/files/writer Support Files",
            "u"};
}

TEST(SweeperTest, DecodesWhatItEncodes)
{
    platform::Error error;
    const auto decoded = Interface::decodeUninstall(Interface::uninstallArguments(request()), &error);
    ASSERT_TRUE(decoded) << error.toString().toStdString();
    ASSERT_EQ(decoded->entries.size(), 1);
    EXPECT_EQ(decoded->entries.at(0)->path(), "/home/u/.config/writer");
    EXPECT_EQ(decoded->displayName, "Writer");
    EXPECT_EQ(decoded->iconData, "PNG");

    Interface::UninstallRequest bigIcon = request();
    bigIcon.iconData = QByteArray(Interface::maxIconBytes + 1, 'i');
    const auto withoutIcon = Interface::decodeUninstall(Interface::uninstallArguments(bigIcon), &error);
    ASSERT_TRUE(withoutIcon);
    EXPECT_TRUE(withoutIcon->iconData.isEmpty());

    const auto reinstall = Interface::decodeReinstall(Interface::reinstallArguments({"/t/Support", "/apps/w.desktop"}));
    ASSERT_TRUE(reinstall);
    EXPECT_EQ(reinstall->application, "/apps/w.desktop");
}

TEST(SweeperTest, RefusesMalformedCalls)
{
    const QVariantList good = Interface::uninstallArguments(request());
    const auto with = [&](int index, const QVariant& value) {
        QVariantList arguments = good;
        arguments[index] = value;
        return arguments;
    };
    const QList<QPair<const char*, QVariantList>> cases{
        {"too few", good.mid(0, 5)},
        {"entry without path", with(0, QVariantList{QVariantMap{{"type", 0}}})},
        {"entry not a dictionary", with(0, QVariantList{QString("/a")})},
        {"entries not a list", with(0, QString("/a"))},
        {"relative directory", with(4, QString("Support Files"))},
        {"directory with NUL", with(4, QString("/a") + QChar(0))},
        {"oversized icon", with(3, QByteArray(Interface::maxIconBytes + 1, 'i'))},
        {"icon as text", with(3, QString("PNG"))},
        {"user as number", with(5, 5)},
        {"long name", with(2, QString(Interface::maxTextLength + 1, 'n'))},
    };
    for (const auto& [what, arguments] : cases) {
        platform::Error error;
        EXPECT_FALSE(Interface::decodeUninstall(arguments, &error)) << what;
        EXPECT_TRUE(error.isSet()) << what;
    }
    EXPECT_FALSE(Interface::decodeReinstall({QString("/t/Support"), QString("w.desktop")}));
    EXPECT_FALSE(Interface::decodeReinstall({QString("/t/Support")}));
}

} // namespace
