#include "tests/pane/lists/PaneListsFixture.h"

#include "model/rules/RulesFile.h"
#include "model/engine/Helper.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/RuleListController.h"
#include "pane/lists/PaneFolderLists.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/shell/Pref.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ipc/DBusNotificationRelay.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>

#include <cstdio>
#include <functional>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void closeAlerts()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->done(0);
    QCoreApplication::processEvents();
}

} // namespace

// The lists inside the real pane controller: the pane reads the folders from
// them, edits reach its batched saving, and removals its deployment map.
using PaneFolderListsTest = PaneListsFixture;

TEST_F(PaneFolderListsTest, ThePaneReadsTheFoldersAndTheSelectionFromTheList)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    EXPECT_EQ(tab.parentWidget(), pref->foldersTab());
    EXPECT_FALSE(pref->foldersTab()->findChild<QWidget*>(QStringLiteral("FoldersPlaceholder")));
    ASSERT_EQ(pref->folderList().folders().size(), 2);
    EXPECT_EQ(pref->folderList().folders()[1]->path(), desk->path());

    EXPECT_TRUE(pref->folderList().selectFolderWithIdentifier(desk->identifier()));
    EXPECT_EQ(tab.folders().currentFolder()->path(), desk->path());
    EXPECT_EQ(pref->ruleSet(), ComVantorel_FerloRuleSet::ruleSetForFolder(tab.folders().currentFolder()));
}

TEST_F(PaneFolderListsTest, RuleEditsAreSavedByThePaneAndRemovalsLeaveItsDeployments)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    const auto folder = tab.folders().currentFolder();
    tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Sort"), QStringLiteral("x")), folder);
    EXPECT_EQ(pref->pendingDeploymentForFolder(folder), ComVantorel_FerloPref::deployAction);
    pref->syncSettings();
    const auto read = ComVantorel_FerloRuleSet::readRuleSetFromFile(ComVantorel_FerloRulesFile::pathForFolder(*folder),
                                                                    nullptr, nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->ruleList().size(), 1u);
    EXPECT_EQ(read->ruleList()[0]->name(), QStringLiteral("Sort"));

    tab.folders().deleteFolderAlertDidEnd(true, folder);
    EXPECT_EQ(pref->pendingDeploymentForFolder(folder), ComVantorel_FerloPref::removeAction);
    EXPECT_EQ(pref->folderList().folders().size(), 1);
    EXPECT_EQ(pref->ruleSet(), ComVantorel_FerloRuleSet::ruleSetForFolder(pref->folderList().currentFolder()));
}

// A change announced only by its rule set (renaming a rule, moving a
// folder's rules to its new place) reaches the disk by the pane's own
// batched save, with nobody asking for it: a killed window loses nothing
// and the worker runs the rules as shown.
TEST_F(PaneFolderListsTest, ChangesReachTheDiskWithoutAnExplicitSave)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Sort"), QStringLiteral("x")), inbox);
    tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("File"), QStringLiteral("y")), desk);
    pref->syncSettings();
    ASSERT_FALSE(pref->hasPendingSync());
    const auto namesOnDisk = [](const ComVantorel_FerloFolder::Ptr& folder) {
        QStringList names;
        if (const auto read = ComVantorel_FerloRuleSet::readRuleSetFromFile(
                ComVantorel_FerloRulesFile::pathForFolder(*folder), nullptr, nullptr))
            for (const auto& rule : read->ruleList())
                names << rule->name();
        return names;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        QDeadlineTimer deadline(60 * 1000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return done();
    };

    const auto listed = [&](const ComVantorel_FerloFolder::Ptr& folder) {
        for (const auto& candidate : tab.folders().folderList())
            if (candidate->isEqual(*folder))
                return candidate;
        return folder;
    };
    tab.folders().setCurrentFolder(listed(desk));
    tab.folders().setCurrentFolder(listed(inbox));
    ASSERT_EQ(tab.rules().currentRules().size(), 1u);
    tab.rules().setRuleName(0, QStringLiteral("Sorted"));
    EXPECT_TRUE(waitFor([&] { return namesOnDisk(inbox) == QStringList{"Sorted"}; })) << namesOnDisk(inbox).join(',').toStdString();

    const QString moved = work + QStringLiteral("/Desk moved");
    ASSERT_EQ(std::rename(QFile::encodeName(desk->path()).constData(), QFile::encodeName(moved).constData()), 0);
    platform::Error error;
    ASSERT_TRUE(tab.folders().replaceFolder(listed(desk), moved, &error)) << error.toString().toStdString();
    const auto relocated = tab.folders().currentFolder();
    ASSERT_EQ(relocated->path(), moved);
    EXPECT_TRUE(waitFor([&] { return namesOnDisk(relocated) == QStringList{"File"}; }));
}

// What the pane controller announces reaches the lists: selecting the
// Folders tab shows the folder's settings as they now are, and the window
// losing focus ends a rule rename. Help popovers and preferences go through
// the pane controller.
TEST_F(PaneFolderListsTest, TabSelectionFocusLossAndHelpReachTheLists)
{
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    pref->mainView()->show();
    const auto folder = tab.folders().currentFolder();
    ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->setOption(true, ComVantorel_FerloRuleSet::purgeDupesOption);
    EXPECT_FALSE(tab.purgeDupesBox()->isChecked());
    pref->selectTabWithIdentifier(ComVantorel_FerloPref::trashTabIdentifier);
    pref->selectTabWithIdentifier(ComVantorel_FerloPref::foldersTabIdentifier);
    EXPECT_TRUE(tab.purgeDupesBox()->isChecked());

    tab.rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Old"), QStringLiteral("x")), folder);
    QLineEdit* editor = startRenaming(tab.ruleView(), 0);
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Typed"));
    pref->windowDidResignKey();
    EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList()[0]->name(), QStringLiteral("Typed"));

    lists->pane().setPreferenceValue(true, QStringLiteral("AlwaysShowRunPeriodically"));
    EXPECT_TRUE(pref->preferenceValueForKey(QStringLiteral("AlwaysShowRunPeriodically")).toBool());
    lists->pane().showHelpText(QStringLiteral("Title\n\nBody"), tab.previewButton(), 3, QStringLiteral("SuppressXHelp"));
    ASSERT_TRUE(pref->helpTextController());
    EXPECT_EQ(pref->helpTextController()->title(), QStringLiteral("Title"));
}

// The settings file is damaged when the window first reads its folders: the
// user is told, the list stays empty and nothing is written over the file
// (it holds the user's folders), and once the file reads again, repaired in
// place or replaced, the folders appear without reopening the window.
TEST_F(PaneFolderListsTest, ADamagedSettingsFileIsReportedAndItsFoldersAppearOnceItReads)
{
    const QString settings = ComVantorel_FerloCommon::preferences()->filePath();
    const QByteArray good = readFile(settings);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray damaged = good.left(good.size() / 2);
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "repaired in place" : "replaced by a good copy");
        pref.reset();
        ComVantorel_FerloFolder::clearRegistry();
        ASSERT_TRUE(writeFile(settings, damaged));
        pref = std::make_unique<ComVantorel_FerloPref>();
        QStringList alerts;
        QObject::connect(pref.get(), &ComVantorel_FerloPref::alertShown,
                         [&](const QString& title, const QString&) { alerts.append(title); });
        pref->mainViewDidLoad();
        lists = ComVantorel_FerloPaneFolderLists::install(*pref);
        pref->didSelect();
        settle();
        EXPECT_EQ(alerts, QStringList{ComVantorel_FerloPref::unreadSettingsTitle()});
        closeAlerts();
        EXPECT_TRUE(lists->tab().folders().folderList().empty());
        EXPECT_TRUE(pref->folderList().folders().isEmpty());

        // What the window writes on its own leaves the file as it was.
        pref->syncAllSettings();
        pref->willUnselect();
        pref->didUnselect();
        EXPECT_EQ(readFile(settings), damaged);

        if (inPlace) {
            ASSERT_TRUE(writeFile(settings, good));
        } else {
            ASSERT_TRUE(writeFile(settings + QStringLiteral(".repaired"), good));
            ASSERT_EQ(std::rename(QFile::encodeName(settings + QStringLiteral(".repaired")).constData(),
                                  QFile::encodeName(settings).constData()),
                      0);
        }
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return lists->tab().folders().folderList().size() == 2; }));
        EXPECT_EQ(lists->tab().folders().folderList()[0]->path(), inbox->path());
        EXPECT_EQ(lists->tab().folders().folderList()[1]->path(), desk->path());
        ASSERT_EQ(pref->folderList().folders().size(), 2);
        EXPECT_TRUE(pref->ruleSet());
        EXPECT_EQ(alerts.size(), 1) << "the damage is told once";
        EXPECT_EQ(ComVantorel_FerloCommon::sourceFolders().count(), 2);
    }
}

// The pane on a bus of the test's own, where the helper's announcements come from.
class PaneAnnouncementsTest : public PaneListsFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        ComVantorel_FerloCommon::setBusConnection(bus.connect());
        PaneListsFixture::SetUp();
    }
    void TearDown() override
    {
        PaneListsFixture::TearDown();
        ComVantorel_FerloCommon::setBusConnection(std::nullopt);
    }
    void announceRunCompleted(QDBusConnection& helper, const QString& object)
    {
        using Announcements = ComVantorel_FerloHelper::Announcements;
        QDBusMessage signal = QDBusMessage::createSignal(ComVantorel_FerloCommon::helperObjectPath,
                                                         Announcements::interface, Announcements::folderRunCompleted);
        signal << object << QVariantMap{{Announcements::folderKey, inbox->identifier()}};
        ASSERT_TRUE(helper.send(signal));
    }

    ferlotest::PrivateBus bus;
};

// "Run" stays off while the helper runs the folder, and the helper's
// announcement that a run ended, not another sender's, turns it on again.
TEST_F(PaneAnnouncementsTest, TheHelpersEndOfARunEnablesRunAgain)
{
    ComVantorel_FerloRuleListController& rules = lists->tab().rules();
    rules.runRulesNow();
    ASSERT_FALSE(rules.isRunEnabled());
    // A probe on the pane's connection hears what the pane hears, when it does.
    using Announcements = ComVantorel_FerloHelper::Announcements;
    QObject probe;
    int heard = 0;
    QObject::connect(new platform::DBusNotificationRelay(ComVantorel_FerloCommon::busConnection(),
                                                         ComVantorel_FerloCommon::helperObjectPath,
                                                         Announcements::interface, Announcements::folderRunCompleted,
                                                         &probe),
                     &platform::DBusNotificationRelay::received, &probe, [&heard] { ++heard; });
    QDBusConnection helper = bus.connect();
    announceRunCompleted(helper, QStringLiteral("com.vantorel.Somebody"));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return heard == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rules.isRunEnabled()) << "another sender's announcement";
    announceRunCompleted(helper, Announcements::object);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return rules.isRunEnabled(); }));
}
