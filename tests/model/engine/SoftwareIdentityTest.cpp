#include "model/engine/SoftwareIdentity.h"

#include "tests/model/engine/SoftwareFixture.h"

#include <gtest/gtest.h>

namespace {

using Identity = ComVantorel_FerloSoftwareIdentity;

class SoftwareIdentityTest : public SoftwareFixture {};

TEST_F(SoftwareIdentityTest, TellsIdentifiersAndTheirCompanies)
{
    for (const char* valid : {"a.b.c", "org.acme.Writer", "com.acme.Writer.mac"})
        EXPECT_TRUE(Identity::isValidIdentifier(valid)) << valid;
    for (const char* invalid : {".a.b", "a..b", "a.b.", "a.b", "writer", ""})
        EXPECT_FALSE(Identity::isValidIdentifier(invalid)) << invalid;

    EXPECT_EQ(Identity::mungeIdentifier("com.acme.Writer.mac"), "com.acme.Writer");
    EXPECT_EQ(Identity::mungeIdentifier("com.acme.Writer.Flatpak"), "com.acme.Writer");
    EXPECT_EQ(Identity::mungeIdentifier("com.acme.Writer"), "com.acme.Writer");
    EXPECT_EQ(Identity::companyNameFromIdentifier("com.acme.Writer"), "Acme");
    EXPECT_EQ(Identity::companyNameFromIdentifier("com.acme"), "");
}

TEST_F(SoftwareIdentityTest, StripsEditionAndVersionWordsFromNames)
{
    const QList<QPair<QString, QString>> cases{{"Writer Pro 2", "Writer"},     {"Writer-Lite", "Writer"},
                                               {"Writer 10.5", "Writer"},      {"CS5", "CS5"},
                                               {"Writer - Pro", "Writer"},     {"Pro", "Pro"},
                                               {"Writer Studio", "Writer Studio"}, {"Writer!", "Writer!"}};
    for (const auto& [name, base] : cases)
        EXPECT_EQ(Identity::baseNameForName(name), base) << name.toStdString();
}

TEST_F(SoftwareIdentityTest, KnowsApplicationsByEntryAppImageAndFolder)
{
    const QString entry = work + "/org.acme.Writer.desktop";
    const QString link = work + "/acme.desktop";
    const QString appImage = work + "/Writer-2.1-x86_64.AppImage";
    const QString folder = work + "/Writer Pro";
    const QString plainFolder = work + "/Letters";
    ASSERT_TRUE(writeEntry(entry, "AcmeWriter", "/usr/bin/acme-writer %F", "StartupWMClass=acme-writer-main\n"));
    ASSERT_TRUE(writeFile(link, "[Desktop Entry]\nType=Link\nName=Acme\nURL=https://acme.example\n"));
    ASSERT_TRUE(writeFile(appImage, "ELF"));
    ASSERT_TRUE(writeEntry(folder + "/writer.desktop", "Writer Pro", "./writer"));
    ASSERT_TRUE(writeEntry(folder + "/writer-agent.desktop", "Writer Agent", "./agent",
                           "X-Id=ignored\n"));
    ASSERT_TRUE(writeEntry(folder + "/updater.desktop", "Updater", "./updater"));
    ASSERT_TRUE(writeFile(plainFolder + "/letter.txt", "x"));

    EXPECT_EQ(Identity::kindOfSoftware(entry), Identity::Kind::DesktopEntry);
    EXPECT_EQ(Identity::kindOfSoftware(link), Identity::Kind::None);
    EXPECT_EQ(Identity::kindOfSoftware(appImage), Identity::Kind::AppImage);
    EXPECT_EQ(Identity::kindOfSoftware(folder), Identity::Kind::ApplicationFolder);
    EXPECT_EQ(Identity::kindOfSoftware(plainFolder), Identity::Kind::None);
    EXPECT_EQ(Identity::kindOfSoftware("Writer.desktop"), Identity::Kind::DesktopEntry);
    EXPECT_EQ(Identity::kindOfSoftware("Thing.PREFPANE"), Identity::Kind::None);

    // The company rule: "AcmeWriter" of Acme adds "Writer", from the Name and the identifier.
    EXPECT_EQ(Identity::identifiersForSoftware(entry), QStringList{"org.acme.Writer"});
    const QStringList names = Identity::namesForSoftware(entry);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{"AcmeWriter", "org.acme.Writer", "acme-writer-main", "acme-writer", "Writer"}));

    EXPECT_EQ(Identity::namesForSoftware(appImage), (QStringList{"Writer-2.1-x86_64", "Writer"}));

    // The folder's inner helper entry counts by its names; the updater only by what begins with the folder's base name.
    const QStringList folderNames = Identity::namesForSoftware(folder);
    EXPECT_TRUE(folderNames.contains("Writer Agent"));
    EXPECT_TRUE(folderNames.contains("Writer Pro"));
    EXPECT_FALSE(folderNames.contains("Updater"));
    EXPECT_TRUE(Identity::identifiersForSoftware(folder).isEmpty());
}

TEST_F(SoftwareIdentityTest, LeavesLaunchersOutOfTheNames)
{
    const QString entry = work + "/org.acme.Writer.desktop";
    ASSERT_TRUE(writeEntry(entry, "Writer", "flatpak run org.acme.Writer"));
    EXPECT_FALSE(Identity::namesForSoftware(entry).contains("flatpak"));
}

} // namespace
