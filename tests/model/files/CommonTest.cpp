#include "CommonFixture.h"

#include "model/files/Folder.h"

#include "pemmet/Unit.h"
#include "tests/support/TestSupport.h"

#include "platform/files/LockFile.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

#include <unistd.h>

using Common = ComVantorel_FerloCommon;
using platform::Value;

namespace {

using CommonBundle = CommonFixture;

TEST_F(CommonBundle, FindsWhatTheBundleCarries)
{
    const QString bin = pane + "/Contents/bin/";
    EXPECT_EQ(Common::ferloBundle()->bundlePath(), pane);
    EXPECT_EQ(Common::folderwatchPath(), bin + "ferloworker");
    EXPECT_EQ(Common::importerPath(), bin + "ferloimporter");
    EXPECT_EQ(Common::restarterPath(), bin + "ferlorestarter");
    EXPECT_EQ(Common::ferloHelperPath(), helper);
    EXPECT_EQ(Common::ferloVersion(), "7.2");
    EXPECT_EQ(Common::ferloBuildNumber(), "1234");
    EXPECT_EQ(Common::ferloStockRulesPath(), pane + "/Contents/Resources/Sample Rules.ferlorules");

    Common::setFolderwatchPath("/opt/other/ferloworker");
    EXPECT_EQ(Common::folderwatchPath(), "/opt/other/ferloworker");
    Common::setFolderwatchPath(QString());
    EXPECT_EQ(Common::folderwatchPath(), bin + "ferloworker");

    QFile::remove(bin + "ferloimporter");
    QFile::remove(pane + "/Contents/Resources/Sample Rules.ferlorules");
    EXPECT_EQ(Common::importerPath(), "");
    EXPECT_EQ(Common::ferloStockRulesPath(), "");
}

TEST_F(CommonBundle, HelpAnchorsAreFragmentsOfTheHelpBooksStartPage)
{
    const QUrl url = Common::helpAnchorUrl("FerloOverview");
    EXPECT_EQ(url.toLocalFile(), pane + "/Contents/Resources/FerloHelp/index.html");
    EXPECT_EQ(url.fragment(), "FerloOverview");

    // A bundle without a help book has no anchors.
    Common::setFerloBundle(platform::Bundle::bundleWithPath(helper));
    EXPECT_TRUE(Common::helpAnchorUrl("FerloOverview").isEmpty());
}

// One case for the image caches: they live as long as the process.
TEST_F(CommonBundle, ImagesAreRememberedOnceFound)
{
    const QString badge = pane + "/Contents/Resources/Badge.png";
    EXPECT_EQ(Common::ferloImageNamed("Missing"), "");
    EXPECT_EQ(Common::ferloImageNamed("Badge"), badge);
    EXPECT_EQ(Common::ferloIcon(), helper + "/Contents/Resources/Ferlo.png");

    // Registered under "ferlo-Badge", so the next lookup finds it without the bundle.
    ASSERT_TRUE(writeFile(pane + "/Contents/Resources/Missing.svg", "<svg/>"));
    Common::setFerloBundle(std::nullopt);
    EXPECT_EQ(Common::ferloImageNamed("Badge"), badge);
    EXPECT_EQ(Common::ferloIcon(), helper + "/Contents/Resources/Ferlo.png");
    EXPECT_EQ(Common::ferloImageNamed("Missing"), "");
}

TEST_F(CommonBundle, WithoutABundleNothingIsFound)
{
    Common::setFerloBundle(std::nullopt); // the test program lives in no bundle
    EXPECT_FALSE(Common::ferloBundle());
    EXPECT_EQ(Common::folderwatchPath(), "");
    EXPECT_EQ(Common::ferloHelperPath(), "");
    EXPECT_EQ(Common::ferloVersion(), "");
    EXPECT_TRUE(Common::helpAnchorUrl("x").isEmpty());
    // The preference files still have their names.
    EXPECT_EQ(Common::ferloPreferencesFilePath(), base + "/config/com.vantorel.Ferlo.plist");
    EXPECT_EQ(Common::ferloHelperPreferencesFilePath(), base + "/config/com.vantorel.FerloHelper.plist");
}

using CommonPaths = CommonFixture;

TEST_F(CommonPaths, LiveInTheUsersFolders)
{
    const QString support = dataHome + "/Ferlo";
    EXPECT_EQ(Common::ferloApplicationSupportPath(), support);
    EXPECT_EQ(Common::ferloLogFolder(), base + "/state/Ferlo");
    EXPECT_EQ(Common::ferloLogFilePath(), base + "/state/Ferlo/Ferlo.log");
    EXPECT_EQ(Common::ferloOldLogFilePath(), base + "/state/Ferlo/Ferlo.prev.log");
    EXPECT_EQ(Common::ferloSharedPath(), dataHome + "/Ferlo-shared");

    // The preference files are named by the bundles' identifiers, and the
    // pane's is the file of the preference domain everyone reads.
    ASSERT_TRUE(writeFile(pane + "/Contents/Info.plist", info("org.example.Renamed", "")));
    Common::setFerloBundle(platform::Bundle::bundleWithPath(pane));
    EXPECT_EQ(Common::ferloPreferencesFilePath(), base + "/config/org.example.Renamed.plist");
    EXPECT_EQ(Common::ferloHelperPreferencesFilePath(), base + "/config/com.vantorel.FerloHelper.plist");
    EXPECT_EQ(preferences()->filePath(), base + "/config/com.vantorel.Ferlo.plist");
}

TEST_F(CommonPaths, DatabasesAreNamedByOneSafeComponent)
{
    const QString support = dataHome + "/Ferlo/";
    const std::pair<QString, QString> cases[] = {
        {"5-42", support + "5-42.ferlodb"},
        {"16-2045-0", support + "16-2045-0.ferlodb"},
        {"trash", support + "trash.ferlodb"},
        // Identifiers come from stored settings: nothing that leaves the folder.
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../escape", ""},
        {"a/b", ""},
        {QString("a") + QChar(u'\0') + "b", ""},
    };
    for (const auto& [identifier, expected] : cases)
        EXPECT_EQ(Common::dbPathForFolderIdentifier(identifier), expected) << identifier.toStdString();

    const ComVantorel_FerloFolder::Ptr folder = ComVantorel_FerloFolder::folderWithPath(work);
    ASSERT_TRUE(folder);
    ASSERT_FALSE(folder->identifier().isEmpty());
    EXPECT_EQ(Common::dbPathForFolder(*folder), support + folder->identifier() + ".ferlodb");
}

using CommonLocks = CommonFixture;

TEST_F(CommonLocks, LockFilesSitInsideFoldersAndBesideEverythingElse)
{
    ASSERT_TRUE(QDir().mkpath(work + "/folder"));
    ASSERT_TRUE(writeFile(work + "/report.txt", "report"));
    const QString support = Common::ferloApplicationSupportPath();
    ASSERT_TRUE(QDir().mkpath(support));
    const std::pair<QString, QString> cases[] = {
        {work + "/folder", work + "/folder/.ferlolock"},
        {work + "/report.txt", work + "/.report.txt.ferlolock"},
        {work + "/nothing", work + "/.nothing.ferlolock"},
        {support + "/5-42", support + "/.5-42.ferlolock"}, // the worker's lock of a folder
    };
    for (const auto& [path, lockFile] : cases) {
        const int fd = Common::lockFileAtPath(path, false);
        ASSERT_GE(fd, 0) << path.toStdString();
        EXPECT_TRUE(QFileInfo(lockFile).isFile()) << lockFile.toStdString();
        EXPECT_EQ(platform::LockFile::isHeld(lockFile, nullptr), true);
        ::close(fd);
        EXPECT_EQ(platform::LockFile::isHeld(lockFile, nullptr), false);
        EXPECT_TRUE(QFileInfo(lockFile).isFile()) << "lock files are never deleted";
    }
    // No lock file can be made in a folder that does not exist.
    EXPECT_EQ(Common::lockFileAtPath(work + "/missing/item", false), -1);
}

TEST_F(CommonLocks, ALockExcludesOtherProcessesUntilClosed)
{
    const QString path = work + "/item";
    const QString lockFile = work + "/.item.ferlolock";
    const int fd = Common::lockFileAtPath(path, false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ferlotest::runProgram(FERLO_LOCK_HELPER, {"try", lockFile}), 1);
    ::close(fd);
    EXPECT_EQ(ferlotest::runProgram(FERLO_LOCK_HELPER, {"try", lockFile}), 0);

    // And the other way round: held by another process, not available here
    // until that process lets go.
    QProcess holder;
    holder.start(FERLO_LOCK_HELPER, {"lock", lockFile});
    ASSERT_TRUE(holder.waitForReadyRead(120000));
    ASSERT_EQ(holder.readLine(), "locked\n");
    EXPECT_EQ(Common::lockFileAtPath(path, false), -1);
    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(120000));
    const int blocking = Common::lockFileAtPath(path, true);
    EXPECT_GE(blocking, 0);
    ::close(blocking);
}

using CommonPreferences = CommonFixture;

TEST_F(CommonPreferences, TheInstallationIdentifierIsMadeOnceForEveryProcess)
{
    const QString first = Common::uuid();
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(Common::uuid(), first);
    EXPECT_EQ(preferences()->stringValue("uuid"), first) << "stored in the bundle's own domain";

    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.start(FERLO_COMMON_HELPER, {"uuid", pane});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), first.toUtf8());
}

TEST_F(CommonPreferences, ProgramsStartingTogetherAgreeOnOneIdentifier)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 6; ++i) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessEnvironment(childEnvironment());
        children.back()->start(FERLO_COMMON_HELPER, {"uuid", pane});
    }
    QSet<QByteArray> answers;
    for (const auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(120000));
        answers.insert(child->readAllStandardOutput().trimmed());
    }
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(Common::uuid().toUtf8(), *answers.begin());
}

TEST_F(CommonPreferences, ScanIntervalIsAPositiveNumberOfSeconds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::pair<Value, double> cases[] = {
        {Value("600"), 600.0},
        {Value(600), 600.0},
        {Value(42.5), 42.5},
        {Value(" 90 "), 90.0},
        {Value("+15"), 15.0},
        {Value("120 seconds"), 120.0},
        {Value(platform::Date(1000.0)), 300.0},
        {Value(), 300.0},
        {Value(platform::Array{600}), 300.0},
        {Value("soon"), 300.0},
        // Zero, negative and not-a-number intervals would stall or spin the scans.
        {Value(0), 300.0},
        {Value("0"), 300.0},
        {Value(-5), 300.0},
        {Value("-1"), 300.0},
        {Value(nan), 300.0},
        {Value("nan"), 300.0},
        {Value(infinity), 300.0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Common::scanIntervalForValue(value), expected) << value.description().toStdString();
}

// The first (and only) read of the process takes the stored value.
TEST_F(CommonPreferences, ScanIntervalIsReadOncePerProcess)
{
    ASSERT_TRUE(preferences()->setValue("FolderScanInterval", "600"));
    EXPECT_EQ(Common::scanInterval(), 600.0);
    ASSERT_TRUE(preferences()->setValue("FolderScanInterval", 30));
    EXPECT_EQ(Common::scanInterval(), 600.0);
}

TEST_F(CommonPreferences, OmToolPathMustNameAnExistingFile)
{
    const QString tool = work + "/omtool";
    ASSERT_TRUE(writeFile(tool, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::link(work + "/gone", work + "/dangling"));
    const std::pair<Value, QString> cases[] = {
        {Value(), ""},
        {Value(""), ""},
        {Value(42), ""},
        {Value(work + "/gone"), ""},
        {Value(work + "/dangling"), ""},
        {Value(work), ""},
        {Value(tool), tool},
    };
    for (const auto& [value, expected] : cases) {
        ASSERT_TRUE(preferences()->setValue("OMToolPath", value));
        EXPECT_EQ(Common::omtoolPath(), expected) << value.description().toStdString();
    }
}

TEST(CommonUnits, BinarySizesBecomeTheSameCountOfDecimalUnits)
{
    const quint64 kib = 1024;
    const std::pair<quint64, quint64> cases[] = {
        {0, 0},
        {1, 1},
        {1023, 1023},
        {1024, 1000},
        {1536, 1536},
        {5 * kib * kib, 5000000},
        {3 * kib * kib * kib, 3000000000ULL},
        {2 * kib * kib * kib * kib, 2000000000000ULL},
        {1024 * 1024 * 1024 * 1024ULL * 1024, 1024000000000000ULL}, // beyond the largest unit: counted in it
        {kib * kib + kib, 1025000},
    };
    for (const auto& [binary, decimal] : cases)
        EXPECT_EQ(Common::convertBinaryDataCapacityValueToSI(binary), decimal) << binary;
}

TEST(CommonUnits, DiskPercentageIsOneSharedUnit)
{
    const auto unit = Common::diskPercentageUnit();
    ASSERT_TRUE(unit);
    EXPECT_EQ(Common::diskPercentageUnit(), unit);
    EXPECT_EQ(unit->dimension(), "diskPercentageDimension");
    EXPECT_EQ(unit->name(), "percent of disk capacity");
    EXPECT_EQ(unit->pluralName(), "percent of disk capacity");
    EXPECT_EQ(unit->abbreviation(), "% of disk capacity");
    EXPECT_EQ(unit->scale(), 0.01);
}

TEST(CommonKinds, TypeIdentifiersMapByExactEquality)
{
    const std::pair<const char*, const char*> cases[] = {
        {"com.adobe.pdf", "PDF"},
        {"com.apple.application", "Application"},
        {"public.disk-image", "Disk Image"},
        {"public.archive", "Archive"},
        {"public.presentation", "Presentation"},
        {"public.movie", "Movie"},
        {"public.audio", "Music"},
        {"public.image", "Image"},
        {"com.apple.alias-file", "Alias"},
        {"public.text", "Text"},
        {"public.folder", "Folder"},
        {"public.content", "Document"},
        // No walk up the type tree, no case folding.
        {"public.jpeg", ""},
        {"public.plain-text", ""},
        {"Public.Image", ""},
        {"", ""},
    };
    for (const auto& [identifier, kind] : cases)
        EXPECT_EQ(Common::ferloKindFromUTI(identifier), kind) << identifier;
}

} // namespace
