// Every file the settings window writes, with a symbolic link put at its
// path that points at a file of the user's: the write replaces the link with
// a regular file of the new data, and the file the link pointed at keeps
// every byte. Each write goes through the window's own code (its controllers,
// its preference storage, the settings program itself).

#include "tests/pane/lists/RuleSyncFixture.h"

#include "model/rules/LocalRulesDatabase.h"
#include "pane/lists/RuleExchange.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/TrashDirectorySizes.h"

#include <QProcess>

#include <sys/stat.h>

namespace {

// Asks lstat, which reports on the path itself, so a link to a regular file gives false where stat
// would give true. A path with nothing at it gives false too.
bool isRegularFile(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

class SettingsWritesTest : public RuleSync {
protected:
    // The settings program writing the entries of the bundle at `contents`.
    void writeBundleEntries(const QString& contents)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Merged over the inherited variables, so the fixture's value wins where both set the same
        // name.
        env.insert(environment);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(FERLO_SETTINGS_PROGRAM), {QStringLiteral("--write-entries"), contents});
        // Also false when the program could not be started. The assertion then returns from this
        // helper alone, and the calling test goes on to its own checks.
        ASSERT_TRUE(program.waitForFinished(120 * 1000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
};

// Takes each writer through the same steps: put a link at its path, let it write, then look at the
// link's target, at the kind of file now at the path and at its contents. The target alone proves
// little, since a writer that did nothing would leave it whole too.
TEST_F(SettingsWritesTest, NoFileTheWindowWritesIsWrittenThroughALinkAtItsPath)
{
    ComVantorel_FerloRuleExchange exchange(lists->tab().rules(), pane);
    const QString contents = dataHome + QStringLiteral("/Ferlo.prefPane/Contents");
    const QString trashed = work + QStringLiteral("/Old reports");
    int edits = 0;
    const auto editInbox = [&] {
        lists->tab().rules().addRuleForFolder(
            ruletest::stampRule(QStringLiteral("Edit %1").arg(++edits), QStringLiteral("e")), inbox);
        // Forces the write now, as the loop reads the file right after the writer returns.
        ASSERT_TRUE(Set::flushRuleSets());
    };
    // The first edit is named "Edit 1", the next "Edit 2"; a file that holds only earlier edits
    // lacks the latest name and fails.
    const auto holdsLatestEdit = [&](const QString& path) {
        return namesInFile(path).contains(QStringLiteral("Edit %1").arg(edits));
    };
    struct Case {
        QString writer;
        QString path;
        std::function<void()> write;
        std::function<bool(const QString& path)> holdsNewData;
        // What the linked file holds: one the writer could take for its own
        // file, where the writer reads the file before it writes.
        QByteArray victim = "export PATH=/usr/bin\n";
    };
    // Has no LinkTrial key, so a write merged into the linked file would change its bytes and show
    // in the comparison.
    const QByteArray otherProgramsSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                                             "<dict><key>Theme</key><string>dark</string></dict></plist>\n";
    // The paths are worked out here, before the first write; the writers run later, in the loop,
    // and reach the test's locals by reference. Entries that name no victim text take the default
    // one.
    const Case cases[] = {
        {QStringLiteral("preferences"), pref->domain().filePath(),
         [&] { ASSERT_TRUE(pref->setPreferenceValue(platform::Value(QStringLiteral("written")), QStringLiteral("LinkTrial"))); },
         [&](const QString&) { return pref->domain().stringValue(QStringLiteral("LinkTrial")) == u"written"; },
         otherProgramsSettings},
        {QStringLiteral("a folder's own rules file"), ownCopy(inbox), editInbox, holdsLatestEdit},
        {QStringLiteral("a folder's local rules database"), ComVantorel_FerloLocalRulesDatabase::pathForFolder(*inbox),
         editInbox, [&](const QString& path) { return readAll(path).startsWith("bplist00"); }},
        {QStringLiteral("a newly chosen shared rules file"), work + QStringLiteral("/Synced/Chosen.ferlorules"),
         [&] { sync->applySyncChoice(inbox, work + QStringLiteral("/Synced/Chosen.ferlorules"), true); },
         [&](const QString& path) { return namesInFile(path).contains(QStringLiteral("Bills")); }},
        {QStringLiteral("an export"), work + QStringLiteral("/Exported.ferlorules"),
         [&] { ASSERT_TRUE(exchange.exportRulesOfFolder(inbox, work + QStringLiteral("/Exported.ferlorules"))); },
         [&](const QString& path) { return namesInFile(path).contains(QStringLiteral("Bills")); }},
        {QStringLiteral("the helper's D-Bus activation entry"),
         contents + QStringLiteral("/Resources/dbus-1/services/com.vantorel.FerloScheduler.service"),
         [&] { writeBundleEntries(contents); },
         [&](const QString& path) { return readAll(path).startsWith("[D-BUS Service]"); }},
        {QStringLiteral("the helper's login entry"),
         contents + QStringLiteral("/Resources/autostart/com.vantorel.FerloHelper.desktop"),
         [&] { writeBundleEntries(contents); },
         [&](const QString& path) { return readAll(path).startsWith("[Desktop Entry]"); }},
        {QStringLiteral("the Trash's folder sizes"),
         dataHome + QStringLiteral("/Trash/") + QLatin1String(platform::TrashDirectorySizes::fileName),
         [&] {
             // A folder is recycled, not a lone file, because the sizes file lists trashed
             // folders. The space in its name is stored there as %20.
             ASSERT_TRUE(QDir().mkpath(trashed));
             ASSERT_TRUE(writeFile(trashed + QStringLiteral("/q1.pdf"), "report"));
             ASSERT_TRUE(pemmetThreadSafeManager().pemmetRecyclePath(trashed));
         },
         [&](const QString& path) { return readAll(path).contains("Old%20reports"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer.toStdString());
        // Written afresh in each round, so damage done by one writer cannot spoil the next case.
        const QString victim = home + QStringLiteral("/.bashrc");
        const QByteArray kept = c.victim;
        ASSERT_TRUE(writeFile(victim, kept));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.path).path()));
        // The result is ignored because there may be nothing to remove; a file left standing would
        // make ln fail.
        QFile::remove(c.path);
        runTool(QStringLiteral("ln"), {QStringLiteral("-s"), victim, c.path});
        c.write();
        EXPECT_EQ(readAll(victim), kept) << "the link's target was written";
        EXPECT_TRUE(isRegularFile(c.path)) << "the link still stands at " << c.path.toStdString();
        // Catches a writer that swaps the link for a regular file without the new data in it.
        EXPECT_TRUE(c.holdsNewData(c.path)) << c.path.toStdString();
    }
}
