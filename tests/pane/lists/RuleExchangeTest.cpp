/*
 * Writes rule sets to files and reads them back, checking the resulting rules, the files on disk
 * and the messages shown to the user. Rules are put into watched folders, the exchange exports
 * them below the base directory, and they return through an import into a folder or a direct read
 * of the file. Failures and notices collect in pane.alerts, which the tests compare by number and
 * text. A folder's own rules file is read only after flushRuleSets() has written it.
 */
#include "tests/pane/lists/ListsFixture.h"

#include "pane/lists/RuleExchange.h"
#include "model/actions/AddKeywordsAction.h"
#include "model/actions/AddOpenMetaTagsAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/rules/RulesFile.h"
#include "platform/core/KeyedArchiver.h"
#include "tests/model/rules/OlderArchive.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>

class RuleExchangeTest : public ListsFixture {
protected:
    QString exportPath(const QString& name) const { return base + QLatin1Char('/') + name; }

    // Built from the rules and pane members of the base class, which are constructed before it;
    // messages from an export or import therefore land in the same pane the tests inspect.
    ComVantorel_FerloRuleExchange exchange{rules, pane};
};

// Every imported rule, given back its identifier, archives to the same
// bytes as the rule that was exported.
TEST_F(RuleExchangeTest, ExportThenImportRoundTripsEveryRuleByteForByte)
{
    const auto source = addFolderWithRules(QStringLiteral("Source"), 3);
    auto noted = ComVantorel_FerloRuleSet::ruleSetForFolder(source)->ruleList()[1];
    // The accented letter, the quotes and the half second in the date below are values that a
    // careless conversion would change, and the byte comparison would show it.
    noted->setNote(QStringLiteral("A note with \u00e9 and \"quotes\""));
    noted->setDateLastModified(platform::Date(12345.5));
    // Target already has one rule, so the import must add to it: 1 + 3 gives the 4 expected below,
    // and exported rule 0 is found at index 1.
    const auto target = addFolderWithRules(QStringLiteral("Target"), 1);

    rules.searchRules(QStringLiteral("nothing matches this"));
    folders.setCurrentFolder(source);
    rules.searchRules(QStringLiteral("rule 2")); // a filter does not narrow the export
    ASSERT_TRUE(exchange.exportRulesOfFolder(source, exportPath(QStringLiteral("Source.ferlorules"))));
    ASSERT_TRUE(exchange.importRulesFromFile(exportPath(QStringLiteral("Source.ferlorules")), target, -1));

    const auto exported = ComVantorel_FerloRuleSet::ruleSetForFolder(source)->ruleList();
    const auto imported = ComVantorel_FerloRuleSet::ruleSetForFolder(target)->ruleList();
    ASSERT_EQ(imported.size(), 4u);
    for (size_t index = 0; index < exported.size(); ++index) {
        const auto& copy = imported[index + 1];
        // An imported rule gets an identifier of its own and starts inactive in the target. Both
        // checks come before the identifier is overwritten for the comparison.
        EXPECT_NE(copy->identifier()->uuidString(), exported[index]->identifier()->uuidString());
        EXPECT_FALSE(ComVantorel_FerloRuleSet::ruleSetForFolder(target)->isRuleActive(*copy));
        // With the identifier put back, any remaining difference in the archives is something the
        // round trip lost or changed.
        copy->setIdentifier(exported[index]->identifier());
        EXPECT_EQ(platform::KeyedArchiver::archivedData(platform::Value(copy)),
                  platform::KeyedArchiver::archivedData(platform::Value(exported[index])))
            << "rule " << index;
    }
    // The folder's own rules file (with its header) imports alike.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    // Index 0 inserts in front instead of appending. The target's 4 rules and the source's 3 make
    // 7.
    ASSERT_TRUE(exchange.importRulesFromFile(ComVantorel_FerloRulesFile::pathForFolder(*source), target, 0));
    EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(target)->rules().count(), 7);
    EXPECT_TRUE(pane.alerts.isEmpty());
}

TEST_F(RuleExchangeTest, DamagedOrForeignFilesAreRefusedWithTheReadersMessage)
{
    // The folder exported here is also the import target in every case, so its count staying at 2
    // shows that a refused file adds nothing.
    const auto source = addFolderWithRules(QStringLiteral("Source"), 2);
    ASSERT_TRUE(exchange.exportRulesOfFolder(source, exportPath(QStringLiteral("good.ferlorules"))));
    QFile good(exportPath(QStringLiteral("good.ferlorules")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();

    // A keyed archive of another class than a rule set.
    const QByteArray foreign = platform::KeyedArchiver::archivedData(platform::Value(platform::Array{platform::Value(QStringLiteral("x"))}));
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"cut short", bytes.left(bytes.size() / 2)},
        {"not an archive", QByteArray("hello, these are no rules")},
        {"foreign archive", foreign},
        {"empty", QByteArray()},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        // Cleared for each case, so that the single alert expected below belongs to this file.
        pane.alerts.clear();
        const QString path = exportPath(QString::fromLatin1(damaged.name) + QStringLiteral(".ferlorules"));
        ASSERT_TRUE(writeFile(path, damaged.contents));
        EXPECT_FALSE(exchange.importRulesFromFile(path, source, -1));
        ASSERT_EQ(pane.alerts.size(), 1);
        EXPECT_TRUE(pane.alerts[0].startsWith(QStringLiteral("The rules are either corrupt or not a valid rules file.: ")));
        // The fixed opening is 57 characters long, so a size above 60 means that at least 4
        // characters of the reader's own message follow it.
        EXPECT_GT(pane.alerts[0].size(), 60);
        EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(source)->rules().count(), 2);
    }
}

// A write that fails half way leaves the file that was there whole.
TEST_F(RuleExchangeTest, AFailedExportLeavesAnExistingFileWhole)
{
    const auto source = addFolderWithRules(QStringLiteral("Source"), 5);
    const QString path = exportPath(QStringLiteral("kept.ferlorules"));
    // These 200 bytes are no rules file, so any part of a new export that reached the file would
    // be noticed.
    const QByteArray previous(200, 'p');
    ASSERT_TRUE(writeFile(path, previous));

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that the export can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Just the soft limit is lowered, since an unprivileged process may raise that again up to the
    // hard limit. The first 64 bytes still fit, so a longer write fails after it has begun.
    tiny.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool exported = exchange.exportRulesOfFolder(source, path);
    // The limit and the handler are restored before any assertion, because a failed ASSERT returns
    // at once and would leave them in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(exported);
    ASSERT_EQ(pane.alerts.size(), 1);
    EXPECT_TRUE(pane.alerts[0].startsWith(QStringLiteral("Export Error: ")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), previous);
    // Hidden files are counted too, so a partial file left beside the old one under a name
    // containing "kept" would make this 2.
    EXPECT_EQ(QDir(base).entryList({QStringLiteral("*kept*")}, QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(RuleExchangeTest, ExportAllNamesFilesApartAndNeverOverwrites)
{
    // Both folders are called Inbox and differ in their parent, so the expected file names carry
    // "one" and "two" to tell them apart.
    const auto first = watchedFolder(QStringLiteral("one/Inbox"));
    const auto second = watchedFolder(QStringLiteral("two/Inbox"));
    const auto empty = watchedFolder(QStringLiteral("Empty"));
    for (const auto& folder : {first, second, empty})
        folders.insertFolder(folder, -1);
    rules.addRuleForFolder(ruletest::stampRule(QStringLiteral("a"), QStringLiteral("a")), first);
    rules.addRuleForFolder(ruletest::stampRule(QStringLiteral("b"), QStringLiteral("b")), second);
    const QString directory = exportPath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(directory));

    const QStringList written = exchange.exportAllRules(folders.folderList(), directory);
    // Three folders go in and two files come out: the folder without rules gets none and is
    // missing from the returned paths.
    EXPECT_EQ(written, (QStringList{directory + QStringLiteral("/Inbox \u2014 one.ferlorules"),
                                    directory + QStringLiteral("/Inbox \u2014 two.ferlorules")}));
    const QStringList again = exchange.exportAllRules(folders.folderList(), directory);
    ASSERT_EQ(again.size(), 2);
    EXPECT_FALSE(written.contains(again[0]));
    // The second run finds its names taken and has to choose others: 2 + 2 files, none replaced.
    EXPECT_EQ(QDir(directory).entryList(QDir::Files).size(), 4);
}

TEST_F(RuleExchangeTest, ASlashInADisplayNameBecomesAColon)
{
    auto folder = watchedFolder(QStringLiteral("plain"));
    // A name on disk cannot contain a slash, so the display name is overridden to supply one. Left
    // in the file name, it would be read as a directory separator.
    class Named final : public ComVantorel_FerloFolder {
    public:
        QString displayName() const override { return QStringLiteral("Reports/2026"); }
    };
    const auto named = std::make_shared<Named>();
    // The other folder in the list has a different display name, so no parent is added to keep the
    // two apart.
    EXPECT_EQ(ComVantorel_FerloRuleExchange::exportFileName(*named, {named, folder}),
              QStringLiteral("Reports:2026.ferlorules"));
}

// An export is read by other users and machines: a move into ~/Sorted
// moves, for a reader with another home, into that home's Sorted; nothing
// that names items on this machine (inodes, volumes) is written. The
// folder's own rules file keeps them.
TEST_F(RuleExchangeTest, AnExportNamesPlacesInTheHomeFolderForAnyHome)
{
    ferloRegisterActionClasses();
    const auto source = addFolderWithRules(QStringLiteral("Source"), 0);
    const QString sorted = home + QStringLiteral("/Sorted");
    // The directory must exist before the folder object is made, because the identifier searched
    // for below comes from its device and inode.
    ASSERT_TRUE(QDir().mkpath(sorted));
    auto rule = ruletest::stampRule(QStringLiteral("File away"), QStringLiteral("x"));
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(sorted)));
    rule->setActions(platform::Array{platform::Value(move)});
    rules.addRuleForFolder(rule, source);
    const QString path = exportPath(QStringLiteral("Source.ferlorules"));
    ASSERT_TRUE(exchange.exportRulesOfFolder(source, path));
    // Writes the folder's own rules file, which serves as the counterpart to the export in the
    // checks below.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());

    const QByteArray exported = readAll(path);
    const QByteArray own = readAll(ComVantorel_FerloRulesFile::pathForFolder(*source));
    for (const char* identityKey : {"device", "inode", "volumeIdentity"})
        EXPECT_FALSE(exported.contains(identityKey)) << identityKey;
    // This also proves the search itself: the key is readable in an archive that has it, so its
    // absence from the export means something.
    EXPECT_TRUE(own.contains("inode"));
    // Nor the place's identifier, which is made of its device and inode.
    const QString placeIdentifier = move->parameter().as<ComVantorel_FerloFolder>()->identifier();
    EXPECT_FALSE(exported.contains(placeIdentifier.toLatin1())) << placeIdentifier.toStdString();
    EXPECT_TRUE(own.contains(placeIdentifier.toLatin1()));

    const QString otherHome = base + QStringLiteral("/elsewhere");
    // Sorted is created in the other home before the rules are read, so the destination can be
    // found there and has a device and inode of its own.
    ASSERT_TRUE(QDir().mkpath(otherHome + QStringLiteral("/Sorted")));
    // The home changes after the export, so the file was written under one home and is read under
    // another.
    environment.insert(QStringLiteral("HOME"), otherHome);
    install();
    platform::Error error;
    const auto read = ComVantorel_FerloRuleSet::readRuleSetFromFile(path, nullptr, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    ASSERT_EQ(read->ruleList().size(), 1u);
    const auto actions = read->ruleList()[0]->actions();
    ASSERT_EQ(actions.count(), 1);
    const auto destination = actions.at(0).as<ComVantorel_FerloAction>()->parameter().as<ComVantorel_FerloFolder>();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->path(), otherHome + QStringLiteral("/Sorted"));
    // The identifier must match one generated for the new path, so it belongs to the directory in
    // the reader's home and not to the one exported.
    EXPECT_EQ(destination->identifier(), ComVantorel_FerloFolder::generateIdentifierForPath(destination->path()));
}

// A file from an older version whose keyword and OpenMeta-tag actions were
// dropped while reading: the rest arrives, and the user is told once for
// each kind.
TEST_F(RuleExchangeTest, ImportingAnOlderFileTellsWhenKeywordActionsWereDropped)
{
    ferloRegisterActionClasses();
    const auto target = addFolderWithRules(QStringLiteral("Target"), 0);
    auto rule = ruletest::stampRule(QStringLiteral("Tagging"), QStringLiteral("x"));
    auto keywords = std::make_shared<ComVantorel_FerloAddKeywordsAction>();
    keywords->setParameter(platform::Value(QStringLiteral("work")));
    auto openMeta = std::make_shared<ComVantorel_FerloAddOpenMetaTagsAction>();
    openMeta->setParameter(platform::Value(QStringLiteral("work")));
    // The rule has no other actions, so once both kinds are dropped its action list is empty,
    // while the rule itself must still arrive.
    rule->setActions(platform::Array{platform::Value(keywords), platform::Value(openMeta)});
    const auto older = std::make_shared<ComVantorel_FerloRuleSet>();
    older->setRules(platform::Array{platform::Value(rule)});
    const QString path = exportPath(QStringLiteral("older.ferlorules"));
    ASSERT_TRUE(writeFile(path, OlderArchive::archive(*older, 7)));

    ASSERT_TRUE(exchange.importRulesFromFile(path, target, -1));
    const QString retired = QStringLiteral("\"Add Keywords\" action no longer supported: The \"Add Keywords\" action "
                                           "is no longer supported.  Any instances of it in your rules have been "
                                           "removed. If you have any questions about this, please contact support.");
    const QString retiredOpenMeta = QStringLiteral(
        "\"Add OpenMeta tags\" action no longer supported: The \"Add OpenMeta tags\" action is no longer supported.  "
        "Any instances of it in your rules have been removed. If you have any questions about this, please contact "
        "support.");
    // All alerts are joined and compared at once, which fixes their order as well and fails on a
    // repeated or additional message.
    EXPECT_EQ(pane.alerts.join(QLatin1Char('\n')).toStdString(),
              QStringList({retired, retiredOpenMeta}).join(QLatin1Char('\n')).toStdString());
    // These flags belong to the class and not to one rule set. They must be down again after the
    // user was told, or a later import could repeat the notice without cause.
    EXPECT_FALSE(ComVantorel_FerloRuleSet::foundKeywordActions());
    EXPECT_FALSE(ComVantorel_FerloRuleSet::foundOpenMetaActions());
    ASSERT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(target)->ruleList().size(), 1u);
    EXPECT_TRUE(ComVantorel_FerloRuleSet::ruleSetForFolder(target)->ruleList()[0]->actionList().empty());
}
