#include "FixtureFiles.h"

#include "platform/core/PropertyList.h"
#include "platform/system/Bundle.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

QByteArray infoPlist(const QString& identifier)
{
    const Dictionary info{{QStringLiteral("CFBundleIdentifier"), identifier},
                          {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("7.2")},
                          {QStringLiteral("CFBundleVersion"), QStringLiteral("1234")},
                          {QStringLiteral("CFBundleHelpBookName"), QStringLiteral("FerloHelp")},
                          {QStringLiteral("Extra"), Array{1, 2}}};
    return PropertyList::write(info, PropertyListFormat::Xml);
}

// A pane bundle with resources, auxiliary executables and a helper
// application bundle nested in its bin folder.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        base = QDir(root.path()).canonicalPath();
        pane = base + "/Ferlo.prefPane";
        helper = pane + "/Contents/bin/FerloHelper.app";
        writeFixture(pane + "/Contents/Info.plist", infoPlist("com.vantorel.Ferlo"));
        writeFixture(pane + "/Contents/Resources/Sample Rules.ferlorules", "rules");
        writeFixture(pane + "/Contents/Resources/Badge.svg", "<svg/>");
        writeFixture(pane + "/Contents/Resources/Badge.icns", "icns");
        writeFixture(pane + "/Contents/Resources/Ferlo.png", "png");
        writeFixture(pane + "/Contents/bin/ferloworker", "#!/bin/sh\n");
        writeFixture(pane + "/Contents/lib/libFerlo.so", "lib");
        writeFixture(helper + "/Contents/Info.plist", infoPlist("com.vantorel.FerloHelper"));
        writeFixture(helper + "/Contents/bin/FerloHelper", "#!/bin/sh\n");
    }

    Bundle paneBundle()
    {
        Error error;
        std::optional<Bundle> bundle = Bundle::bundleWithPath(pane, &error);
        EXPECT_TRUE(bundle.has_value()) << error.toString().toStdString();
        return bundle.value_or(*Bundle::bundleWithPath(helper));
    }

    QTemporaryDir root;
    QString base;
    QString pane;
    QString helper;
};

TEST_F(BundleTest, ReadsItsInformationDictionary)
{
    const Bundle bundle = paneBundle();
    EXPECT_EQ(bundle.bundlePath(), pane);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.vantorel.Ferlo");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString").toString(), "7.2");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion").toString(), "1234");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleHelpBookName").toString(), "FerloHelp");
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("Missing").isNull());

    // What the bundle hands out cannot change what it holds.
    bundle.objectForInfoDictionaryKey("Extra").toArray().append(3);
    bundle.infoDictionary().setValue("CFBundleVersion", "0");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Extra").toArray().count(), 2);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion").toString(), "1234");
}

TEST_F(BundleTest, FindsResourcesAndExecutablesByName)
{
    const Bundle bundle = paneBundle();
    const QString resources = pane + "/Contents/Resources/";
    struct Case {
        QString found;
        QString expected;
    } cases[] = {
        {bundle.pathForResource("Sample Rules.ferlorules"), resources + "Sample Rules.ferlorules"},
        {bundle.pathForResource("Sample Rules", "ferlorules"), resources + "Sample Rules.ferlorules"},
        {bundle.pathForResource("Sample Rules", ".ferlorules"), resources + "Sample Rules.ferlorules"},
        {bundle.pathForResource("Sample Rules"), ""},
        {bundle.pathForResource("Missing", "png"), ""},
        {bundle.pathForResource("../Info.plist"), ""},
        {bundle.pathForResource(".."), ""},
        {bundle.pathForResource(""), ""},
        // Image extensions are tried in a fixed order: svg comes before icns.
        {bundle.pathForImageResource("Badge"), resources + "Badge.svg"},
        {bundle.pathForImageResource("Badge.icns"), resources + "Badge.icns"},
        {bundle.pathForImageResource("Ferlo"), resources + "Ferlo.png"},
        {bundle.pathForImageResource("Nothing"), ""},
        {bundle.pathForAuxiliaryExecutable("ferloworker"), pane + "/Contents/bin/ferloworker"},
        {bundle.pathForAuxiliaryExecutable("FerloHelper.app"), helper},
        {bundle.pathForAuxiliaryExecutable("ferloimporter"), ""},
        {bundle.pathForAuxiliaryExecutable("../lib/libFerlo.so"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected);
    EXPECT_EQ(bundle.librariesPath(), pane + "/Contents/lib");
}

TEST_F(BundleTest, RefusesFoldersThatAreNotSoundBundles)
{
    const QString bad = base + "/Bad.app";
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"no Contents folder", [&] { QDir().mkpath(bad); }},
        {"no information file", [&] { QDir().mkpath(bad + "/Contents"); }},
        {"information that is not a property list", [&] { writeFixture(bad + "/Contents/Info.plist", "<plist"); }},
        {"information that is not a dictionary",
         [&] { writeFixture(bad + "/Contents/Info.plist", PropertyList::write(Array{1}, PropertyListFormat::Xml)); }},
        {"information beyond the size limit",
         [&] { writeFixture(bad + "/Contents/Info.plist", QByteArray(Bundle::maxInfoSize + 1, ' ')); }},
        {"information that is a FIFO",
         [&] {
             QDir().mkpath(bad + "/Contents");
             ASSERT_EQ(::mkfifo(QFile::encodeName(bad + "/Contents/Info.plist").constData(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        QDir(bad).removeRecursively();
        c.make();
        Error error;
        EXPECT_FALSE(Bundle::bundleWithPath(bad, &error)) << c.what;
        EXPECT_TRUE(error.isSet()) << c.what;
    }
}

TEST_F(BundleTest, TheInnermostBundleHoldsAPath)
{
    writeFixture(base + "/Loose/Contents/tool", "");
    writeFixture(base + "/elsewhere/tool", "");
    ASSERT_TRUE(QFile::link(pane + "/Contents/bin/ferloworker", base + "/elsewhere/worker-link"));
    struct Case {
        QString path;
        QString bundle; // "" for none
    } cases[] = {
        {pane + "/Contents/bin/ferloworker", pane},
        {pane + "/Contents/lib/libFerlo.so", pane},
        {pane + "/Contents", pane},
        {helper + "/Contents/bin/FerloHelper", helper},
        {base + "/elsewhere/worker-link", pane},
        {base + "/Loose/Contents/tool", ""},
        {base + "/elsewhere/tool", ""},
        {base + "/elsewhere/missing", ""},
    };
    for (const Case& c : cases) {
        const std::optional<Bundle> bundle = Bundle::bundleContainingPath(c.path);
        EXPECT_EQ(bundle ? bundle->bundlePath() : QString(), c.bundle) << c.path.toStdString();
    }
}

TEST_F(BundleTest, AProgramFindsTheBundleItRunsFrom)
{
    const QString inside = pane + "/Contents/bin/bundle-helper";
    ASSERT_TRUE(QFile::copy(FERLO_BUNDLE_HELPER, inside));
    QByteArray output;
    ASSERT_EQ(ferlotest::runProgram(inside, {}, &output), 0);
    const QByteArray expected = (pane + " com.vantorel.Ferlo\n").toUtf8();
    EXPECT_EQ(output, expected + expected);

    // Run from outside any bundle (the build folder), it finds none.
    ASSERT_EQ(ferlotest::runProgram(FERLO_BUNDLE_HELPER, {}, &output), 0);
    EXPECT_EQ(output, "none\nnone\n");
}

} // namespace
