#include "tests/pane/shell/PaneAlerts.h"
#include "tests/pane/shell/PaneFixture.h"
#include "tests/pemmet/LogCapture.h"
#include "tests/support/OpenCounter.h"

#include "model/rules/CompoundPredicate.h"
#include "model/rules/LocalRulesDatabase.h"
#include "model/rules/RulesFile.h"
#include "model/rules/Selectors.h"
#include "platform/core/KeyedArchiver.h"
#include "tests/model/rules/CompoundTestSupport.h"
#include "tests/model/rules/OlderArchive.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Database = ComVantorel_FerloLocalRulesDatabase;

class StoredRuleSetsTest : public PaneFixture {
protected:
    void TearDown() override
    {
        closeAlerts();
        PaneFixture::TearDown();
    }

    // The folder's local database names its shared rules file by `bookmark`.
    static void storeSharedFileBookmark(const ComVantorel_FerloFolder& folder, const QByteArray& bookmark)
    {
        const platform::Dictionary database{{Database::versionKey, 1},
                                            {Database::rulesKey, platform::Dictionary()},
                                            {Database::rulesFileKey, bookmark}};
        const QString file = Database::pathForFolder(folder);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(platform::KeyedArchiver::archivedData(platform::Value(database)));
    }

    // Two watched folders with stored rules, the first naming a shared rules
    // file that cannot be found, as a pane of this version left them.
    void storeSharedAndPlainFolders(QList<ComVantorel_FerloFolder::Ptr>* folders)
    {
        *folders = storeWatchedFolders({QStringLiteral("Shared"), QStringLiteral("Plain")});
        for (const auto& folder : *folders)
            ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
        ComVantorel_FerloRuleSet::deleteAllRules();
        storeSharedFileBookmark(*folders->at(0), QByteArrayLiteral("no bookmark at all"));
        domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    }
};

// A folder whose shared rules file cannot be found runs on its own copy of
// the rules: the load says so in the log and, once shown, in the one alert
// about rules that could not be loaded.
TEST_F(StoredRuleSetsTest, ASharedFileThatCannotBeFoundIsLoggedAndReported)
{
    QList<ComVantorel_FerloFolder::Ptr> folders;
    ASSERT_NO_FATAL_FAILURE(storeSharedAndPlainFolders(&folders));

    PemmetLogCapture log;
    QStringList alerts;
    Pref& pref = makePref();
    QObject::connect(&pref, &Pref::alertShown, [&](const QString& title, const QString&) { alerts.append(title); });
    pref.mainViewDidLoad();
    const QString expected =
        QStringLiteral("Could not resolve path for rulset file for folder %1.").arg(folders[0]->path());
    EXPECT_TRUE(log.text().contains(expected)) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("rulset file for folder %1.").arg(folders[1]->path())));
    EXPECT_TRUE(alerts.isEmpty()) << "not before the pane is shown";
    pref.didSelect();
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Could not load rules")});
}

// Starting the pane reads each folder's local rules database once: the rule
// set's load tells whether the shared file it names can be found.
TEST_F(StoredRuleSetsTest, EachFoldersLocalDatabaseIsReadOnceAtStart)
{
    QList<ComVantorel_FerloFolder::Ptr> folders;
    ASSERT_NO_FATAL_FAILURE(storeSharedAndPlainFolders(&folders));

    Pref& pref = makePref();
    ferlotest::OpenCounter shared(Database::pathForFolder(*folders[0]));
    ferlotest::OpenCounter plain(Database::pathForFolder(*folders[1]));
    ASSERT_TRUE(shared.isValid() && plain.isValid());
    pref.mainViewDidLoad();
    QCoreApplication::processEvents();
    EXPECT_EQ(shared.count(), 1) << "the database of the folder whose shared file cannot be found";
    EXPECT_EQ(plain.count(), 1);
}

// Rules of an older version whose "is among the" condition lies too deep
// to convert: once the pane is shown, the user is told, once for the file.
TEST_F(StoredRuleSetsTest, ARankingConditionTooDeepToConvertIsReportedOnceShown)
{
    using Group = ComVantorel_FerloCompoundPredicate;
    const auto folders = storeWatchedFolders({QStringLiteral("Ranked")});
    Pref& pref = makePref(); // knows the rule classes; reads the rules at the main view's load
    const platform::PredicatePtr deep = Group::andPredicateWithSubpredicates(
        {Group::andPredicateWithSubpredicates({Group::andPredicateWithSubpredicates(
            {conditions::custom(QStringLiteral("sizeObject"), ComVantorel_FerloSelectors::isInTheTop, 1),
             conditions::nameIs(QStringLiteral("a"))})})});
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Largest"));
    rule->setCriteria(platform::Array{platform::Value(deep)});
    const auto older = std::make_shared<ComVantorel_FerloRuleSet>();
    older->setRules(platform::Array{platform::Value(rule)});
    QFile file(ComVantorel_FerloRulesFile::pathForFolder(*folders[0]));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OlderArchive::file(*older, 20));
    file.close();
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());

    QList<QPair<QString, QString>> alerts;
    QObject::connect(&pref, &Pref::alertShown,
                     [&](const QString& title, const QString& text) { alerts.append({title, text}); });
    pref.mainViewDidLoad();
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.isEmpty()) << "not before the pane is shown";
    pref.didSelect();
    QStringList titles;
    for (const auto& [title, text] : alerts)
        titles.append(title);
    ASSERT_EQ(alerts.size(), 1) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(alerts[0].first.toStdString(), "Rule Conversion Warning");
    EXPECT_EQ(alerts[0].second.toStdString(),
              "How \"is among the\" is used in conditions has changed. While Ferlo tried to convert your rules to "
              "maintain the old behavior, it failed in at least one case. Please contact support for more assistance "
              "with this.");
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_TRUE(answerAlert(QStringLiteral("OK")));
}

} // namespace
} // namespace panetest
