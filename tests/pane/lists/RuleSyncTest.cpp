// Rules shared through a synced file, in the real settings window (offscreen)
// with real rule sets and files: two folders share one file, a change
// renamed over it from elsewhere is taken in or offered as a conflict, a file
// still being written is not read, alerts come one at a time, "Keep local
// copy" keeps the rules (and says nothing failed), and stopping keeps the
// rules locally. Alerts are answered by a scripted alert service.

#include "pane/editor/RuleController.h"
#include "tests/pane/lists/RuleSyncFixture.h"

#include "model/files/DateExtensions.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

using Set = ComVantorel_FerloRuleSet;
using Sync = ComVantorel_FerloRuleSyncController;
using platform::Value;

namespace {

// The fixture created the file from the inbox's rules and then joined the desk to it, so both
// folders begin with "Bills" from one file.
TEST_F(RuleSync, TwoFoldersShareOneFileAndTakeAChangeRenamedOverIt)
{
    // Two folders use the file, yet it is watched once, so that one change is handled as one
    // event.
    EXPECT_EQ(sync->watcher().watchedPaths(), QStringList{shared});
    EXPECT_EQ(names(desk), QStringList{"Bills"}) << "the existing file's rules";
    EXPECT_TRUE(lists->tab().folders().model()->index(0).data(ComVantorel_FerloFolderListModel::syncingRole).toBool());

    // Our own save is not news.
    editHere(QStringLiteral("Mine"));
    pref->syncSettings();
    // The save above changed the watched file. It has to be recognised as our own and must neither
    // start a take-in nor raise an alert.
    settleInterval();
    EXPECT_FALSE(sync->isBusy());
    EXPECT_TRUE(alerts.asked().isEmpty());
    EXPECT_EQ(names(desk), (QStringList{"Bills", "Mine"}));

    // Nothing is unsaved here at this point, so the outside version replaces the rules as a whole:
    // "Bills" disappears and "Remote" takes its place without a question.
    otherMachineWrites({QStringLiteral("Remote"), QStringLiteral("Mine")});
    settleInterval();
    EXPECT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();
    EXPECT_EQ(names(inbox), (QStringList{"Remote", "Mine"}));
    EXPECT_EQ(names(desk), (QStringList{"Remote", "Mine"}));
    // Going to another folder and back makes the list load the first folder again. The rules it
    // shows must be the ones taken in, not those it held before.
    lists->tab().folders().setCurrentFolder(lists->tab().folders().folderList().back());
    lists->tab().folders().setCurrentFolder(lists->tab().folders().folderList().front());
    QStringList shown;
    for (const auto& rule : lists->tab().rules().currentRules())
        shown << rule->name();
    EXPECT_EQ(shown, (QStringList{"Remote", "Mine"}));
}

// The sync marker of a folder whose rules live in a shared file says which
// file and when the rules last synced; a folder that syncs nothing has no
// marker text and shows its own place.
TEST_F(RuleSync, TheSyncMarkerSaysWhichFileAndWhenItLastSynced)
{
    QWidget* window = pref->mainView();
    window->resize(900, 600);
    window->show();
    QListView* view = lists->tab().folderView();
    // The time is read from the rule set itself, so the expected text does not depend on when the
    // test runs.
    const auto lastSynced = Set::ruleSetForFolder(inbox)->lastSyncTime();
    ASSERT_TRUE(lastSynced);
    // The home folder is shortened to a tilde. Cutting home.size() characters leaves the slash in
    // place, so a file at home + "/a/b" is shown as "~/a/b".
    const QString expected = QStringLiteral("Syncing to %1\n\nLast Synced: %2")
                                 .arg(QStringLiteral("~") + shared.mid(home.size()),
                                      ferloDateDisplayValue(*lastSynced));
    ASSERT_TRUE(shared.startsWith(home + QLatin1Char('/'))) << "the fixture's home holds the file";
    EXPECT_EQ(view->model()->index(0, 0).data(ComVantorel_FerloFolderListModel::markerToolTipRole).toString(), expected);

    // Resting the pointer on the marker shows it.
    const QRect row = view->visualRect(view->model()->index(0, 0));
    // The point lies 14 pixels left of the row's right edge, at half its height: for a row ending
    // at 300 that is x = 286. It must fall on the drawn marker, so it depends on the marker's
    // place in the row.
    const QPoint marker(row.right() - 6 - 8, row.center().y());
    // Sending the help event directly to the viewport avoids moving a real pointer and waiting for
    // the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, marker, view->viewport()->mapToGlobal(marker));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), expected);
    QToolTip::hideText();

    // An empty path stops syncing for the desk, which is row 1. Its marker text must then be
    // empty.
    sync->applySyncChoice(desk, QString(), false);
    settle();
    EXPECT_EQ(view->model()->index(1, 0).data(ComVantorel_FerloFolderListModel::markerToolTipRole).toString(), QString());
}

// The folders of one file each read it again when a change is taken in; the
// list shown must then edit the rules they hold, or a rename is lost.
TEST_F(RuleSync, ARuleRenamedAfterATakeInIsSavedOnItsOwn)
{
    // Makes the inbox the list on display before the change arrives, so the list already holds
    // rules that the take-in is about to replace.
    lists->tab().folders().setCurrentFolder(listed(inbox));
    otherMachineWrites({QStringLiteral("Bills"), QStringLiteral("Theirs")});
    settleInterval();
    ASSERT_EQ(names(inbox), (QStringList{"Bills", "Theirs"}));
    ASSERT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();

    // If the list still held the old rule objects, the new name would go to a rule that no set
    // contains any more, and neither folder would show it.
    lists->tab().rules().setRuleName(0, QStringLiteral("Paid bills"));
    EXPECT_EQ(names(inbox), (QStringList{"Paid bills", "Theirs"}));
    EXPECT_EQ(names(desk), (QStringList{"Paid bills", "Theirs"}));
    // No save is requested here, unlike in the other tests. The event loop runs until the rename
    // has been written by itself.
    EXPECT_TRUE(waitFor([&] { return namesInFile(shared) == QStringList{"Paid bills", "Theirs"}; }))
        << "the shared file: " << namesInFile(shared).join(',').toStdString();
    EXPECT_EQ(namesInFile(ownCopy(inbox)), (QStringList{"Paid bills", "Theirs"}));
}

// A rule added through one folder is the other folder's rule too: its own
// copy and its switches follow, so its worker runs the rule even where it
// falls back on the own copy, and nothing of this counts as a local change
// of its own when the next outside change arrives.
TEST_F(RuleSync, AnEditThroughOneFolderReachesTheOtherFoldersOwnCopyAndSwitches)
{
    // The rule is added through the inbox only. After one save it has to be in the shared file and
    // also in the desk's own copy, which the desk falls back on.
    editHere(QStringLiteral("Mine"));
    pref->syncSettings();
    EXPECT_EQ(namesInFile(shared), (QStringList{"Bills", "Mine"}));
    EXPECT_EQ(namesInFile(ownCopy(desk)), (QStringList{"Bills", "Mine"}));

    // What the desk's worker reads: the rules switched as the window shows them.
    const auto switches = [](const std::shared_ptr<Set>& set) {
        // Builds entries such as "Mine on" or "Bills off", so one comparison covers names, order
        // and switches.
        QStringList list;
        for (const auto& rule : set->ruleList())
            list << rule->name() + (set->isRuleActive(*rule) ? QStringLiteral(" on") : QStringLiteral(" off"));
        return list;
    };
    const auto inboxSet = Set::ruleSetForFolder(inbox);
    // Only the inbox's set is switched. The desk has to follow through the save.
    inboxSet->setRuleActive(inboxSet->ruleList().back(), true);
    pref->syncSettings();
    const auto shown = Set::ruleSetForFolder(desk);
    platform::Error error;
    // This reads the desk's rules anew, while ruleSetForFolder gives the set the window is using.
    // The two must agree.
    const auto seen = Set::readRuleSetForFolder(desk, &error);
    ASSERT_TRUE(seen) << error.toString().toStdString();
    EXPECT_EQ(switches(seen), switches(shown));
    // The comparison above would also hold if both sides had missed the switch, so the expected
    // state is checked by itself.
    EXPECT_EQ(switches(seen).last(), QStringLiteral("Mine on"));

    // Had the rule carried over to the desk been counted as the desk's own edit, this outside
    // change would raise a conflict instead of being taken in quietly.
    otherMachineWrites({QStringLiteral("Remote")});
    settleInterval();
    EXPECT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();
    EXPECT_EQ(names(desk), QStringList{"Remote"});
    EXPECT_EQ(namesInFile(ownCopy(desk)), QStringList{"Remote"});
}

TEST_F(RuleSync, AFileStillBeingWrittenIsReadOnlyWhenWhole)
{
    // The bytes are made once and then split, so both halves belong to the same file. Building
    // them twice could give a different modification time.
    const QByteArray whole = otherMachinesFile({QStringLiteral("Remote")});
    {
        // Unlike the fixture's rename, this overwrites the file in place, so the watcher can see
        // it incomplete. The block closes the file, which puts the first half on disk before the
        // interval passes.
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole.left(whole.size() / 2));
    }
    settleInterval();
    EXPECT_EQ(names(inbox), QStringList{"Bills"});
    EXPECT_TRUE(alerts.asked().isEmpty()) << "a half-written file is no failure, only not ready";
    {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Both halves are cut at the same offset, so nothing is lost or doubled for an odd size:
        // 101 bytes split into 50 and 51.
        file.write(whole.mid(whole.size() / 2));
    }
    settleInterval();
    EXPECT_EQ(names(inbox), QStringList{"Remote"});
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(RuleSync, AConflictIsDecidedOnceAndOurSavesWaitForTheAnswer)
{
    // The button is the index of the answer given, with -1 for an alert closed without one. The
    // last field says whether the local rules survive; closing the alert counts as keeping them,
    // so nothing is discarded without a clear choice.
    struct Case {
        const char* what;
        int button;
        bool keeps;
    };
    const Case cases[] = {
        {"use synced copy", 0, false},
        {"keep local copy", 1, true},
        {"alert closed without an answer", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names contain the case's text, so every round brings new content on both sides and
        // cannot pass on rules left from the round before.
        const QString remote = QStringLiteral("Remote ") + QString::fromLatin1(c.what);
        // An edit not yet saved here, together with an outside change to the file, is what makes
        // the conflict.
        editHere(QStringLiteral("Local ") + QString::fromLatin1(c.what));
        const QStringList local = names(inbox);
        otherMachineWrites({remote});
        // Taken before the alert appears, as the state that the file must keep until the user
        // answers.
        const QByteArray theirs = ComVantorel_FerloRulesFile::contentDigestAt(shared);
        const qsizetype askedBefore = alerts.asked().size();
        settleInterval();
        ASSERT_EQ(alerts.asked().size(), askedBefore + 1);
        EXPECT_EQ(alerts.asked().last().request.title, Sync::conflictTitle());
        EXPECT_EQ(alerts.asked().last().request.buttons, (QStringList{Sync::useSyncedButton(), Sync::keepLocalButton()}));
        // The user takes their time: the window saves meanwhile, but not over their file.
        pref->syncSettings();
        EXPECT_EQ(ComVantorel_FerloRulesFile::contentDigestAt(shared), theirs);

        alerts.answerWaiting(c.button);
        settle();
        EXPECT_EQ(alerts.asked().size(), askedBefore + 1) << "nothing reported as failed";
        const QStringList after = c.keeps ? local : QStringList{remote};
        EXPECT_EQ(names(inbox), after);
        EXPECT_EQ(names(desk), after) << "one decision for every folder of the file";
        pref->syncSettings();
        platform::Error error;
        const auto inFile = Set::readRuleSetFromFile(shared, nullptr, &error);
        ASSERT_TRUE(inFile) << error.toString().toStdString();
        // The outside file has one rule. Keeping the local rules gives 2 in the second round and 3
        // in the third, so the count shows that the file was really overwritten.
        EXPECT_EQ(int(inFile->ruleList().size()), int(after.size())) << "the decision is what the file holds";
        settleInterval();
        EXPECT_EQ(alerts.asked().size(), askedBefore + 1) << "our own save is no news";
        EXPECT_FALSE(sync->isBusy());
    }
}

TEST_F(RuleSync, AlertsComeOneAtATimeAndLaterChangesWaitForTheAnswer)
{
    const QString second = work + QStringLiteral("/Synced/Second.ferlorules");
    const auto office = watchedFolder(QStringLiteral("Office"));
    lists->tab().folders().insertFolder(office, -1);
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Scans"), QStringLiteral("s")), office);
    sync->applySyncChoice(office, second, true);
    settle();
    // Saved before the edits below, so that each file has exactly one local change to conflict
    // with.
    pref->syncSettings();

    editHere(QStringLiteral("Local"));
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Office local"), QStringLiteral("o")), office);
    otherMachineWrites({QStringLiteral("Remote")});
    otherMachineWrites({QStringLiteral("Remote office")}, second);
    EXPECT_EQ(sync->watcher().watchedPaths().size(), 2);
    // Counts the folders that have taken the outside rules, from 0 to 2. The test thus does not
    // depend on which of the two conflicts is asked about first.
    const auto decided = [&] {
        return int(names(inbox) == QStringList{"Remote"}) + int(names(office) == QStringList{"Remote office"});
    };
    settleInterval();
    EXPECT_EQ(alerts.waitingCount(), 1) << "the second conflict waits for the first answer";
    EXPECT_TRUE(sync->isBusy());
    // The first button takes the synced copy. Only this answer lets the second conflict come up,
    // so one alert is waiting again afterwards.
    alerts.answerWaiting(0);
    settle();
    EXPECT_EQ(alerts.waitingCount(), 1);
    EXPECT_EQ(decided(), 1) << "the second file is not decided yet";
    alerts.answerWaiting(0);
    settle();
    EXPECT_EQ(decided(), 2) << names(inbox).join(',').toStdString() << " / " << names(office).join(',').toStdString();
    // The full list of titles shows that there were two conflicts and no failure or other alert in
    // between.
    EXPECT_EQ(askedTitles(), (QStringList{Sync::conflictTitle(), Sync::conflictTitle()}));
    EXPECT_FALSE(sync->isBusy());
}

TEST_F(RuleSync, AnOpenEditorIsToldWhetherItsRuleWasUpdatedOrDeletedElsewhere)
{
    // This folder never syncs. A rule of it that is open in the editor must not be affected by a
    // change to the shared file.
    const auto other = watchedFolder(QStringLiteral("Other"));
    lists->tab().folders().insertFolder(other, -1);
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Own"), QStringLiteral("o")), other);
    pref->syncSettings();
    // The folder is held by pointer, so the table refers to the fixture's own variables. keepBills
    // decides whether the outside version still contains the edited rule, and with it which text
    // is expected.
    struct Case {
        const char* what;
        bool keepBills;
        const ComVantorel_FerloFolder::Ptr* editedFolder;
        QString text; // "" for no alert
        int button;
        bool editorOpenAfter;
    };
    const Case cases[] = {
        {"updated, continue", true, &inbox, Sync::editedRuleUpdatedText(), 0, true},
        {"updated, cancel", true, &inbox, Sync::editedRuleUpdatedText(), 1, false},
        {"deleted, cancel", false, &inbox, Sync::editedRuleDeletedText(), 1, false},
        {"a rule of a folder that does not sync", true, &other, QString(), 0, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edited rule has to be first in its folder. "Bills" stays in front through the first
        // three rounds because outside rules are appended. The fourth round uses the other folder,
        // so the order in the inbox no longer matters.
        const auto edited = Set::ruleSetForFolder(*c.editedFolder)->ruleList().front();
        lists->pane().runRuleEditor(*c.editedFolder, edited, {});
        ASSERT_TRUE(lists->pane().ruleController().sheet());
        // Another machine changes the file: with the edited rule kept, or without it.
        platform::Error error;
        // Starting from the current file keeps the edited rule the same rule in the outside
        // version. One stamped anew under the same name might not be recognised as it.
        const auto theirs = Set::readRuleSetFromFile(shared, nullptr, &error);
        ASSERT_TRUE(theirs) << error.toString().toStdString();
        if (!c.keepBills)
            theirs->rules().clear();
        // The running number makes the file's content different in every round. "Bills" itself is
        // not altered, yet the open editor is told of an update, since the rules around it were
        // replaced.
        theirs->rules().append(Value(ruletest::stampRule(QStringLiteral("Remote %1").arg(++round), QStringLiteral("r"))));
        // A minute ahead, so the outside version counts as newer than anything saved here.
        theirs->setLastModificationTime(platform::Clock::currentDate().addingTimeInterval(60));
        ASSERT_TRUE(ComVantorel_FerloRulesFile::write(shared, ComVantorel_FerloRulesFile::fileData(*theirs, &error), &error));
        const qsizetype askedBefore = alerts.asked().size();
        settleInterval();
        if (c.text.isEmpty()) {
            EXPECT_EQ(alerts.asked().size(), askedBefore);
        } else {
            ASSERT_EQ(alerts.asked().size(), askedBefore + 1);
            EXPECT_EQ(alerts.asked().last().request.text, c.text);
            alerts.answerWaiting(c.button);
            settle();
        }
        // The first button leaves the editor open and the second closes it, for an updated rule as
        // well as for a deleted one.
        EXPECT_EQ(bool(lists->pane().ruleController().sheet()), c.editorOpenAfter);
        // An editor left open would still be there when the next round starts its own.
        if (lists->pane().ruleController().sheet())
            lists->pane().ruleController().cancelRuleSheet();
        settle();
        pref->syncSettings();
        if (!c.keepBills) {
            // Bring the edited rule back for the cases after this one.
            lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Bills"), QStringLiteral("b")), inbox);
            pref->syncSettings();
        }
    }
}

// One alert per file, naming its folders and saying why; an emptied file
// is such a change too, never passed over in silence.
TEST_F(RuleSync, AnUnreadableChangeIsReportedOncePerFileWithTheReason)
{
    // The reason is a word that the alert's text must contain in any case of letters, so the exact
    // wording around it may change.
    struct Case {
        const char* what;
        QByteArray content;
        const char* reason;
    };
    const Case cases[] = {
        {"not rules at all", "not rules at all", "archive"},
        {"emptied", QByteArray(), "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = alerts.asked().size();
        QFile file(shared);
        // Written in place and closed before the interval passes. The empty case thus leaves an
        // existing file of zero bytes, not a missing one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        settleInterval();
        ASSERT_EQ(alerts.asked().size(), before + 1);
        const QString text = alerts.asked().last().request.text;
        EXPECT_EQ(alerts.asked().last().request.title, Sync::failureTitle());
        // The text begins with both folder names joined as the locale writes a list, so one alert
        // speaks for the whole file. Only the start is compared, because the reason follows it.
        EXPECT_TRUE(text.startsWith(Sync::failureFormat().arg(QLocale().createSeparatedList(
            QStringList{inbox->displayName(), desk->displayName()})))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << text.toStdString();
        alerts.answerWaiting(0);
        settle();
        EXPECT_EQ(alerts.asked().size(), before + 1) << "not once per folder";
        EXPECT_EQ(names(inbox), QStringList{"Bills"}) << "the rules here stay";
        EXPECT_EQ(names(desk), QStringList{"Bills"});
        // The copy on disk is checked as well as the rules in memory, so an unreadable file cannot
        // reach the fallback either.
        EXPECT_EQ(namesInFile(ownCopy(inbox)), QStringList{"Bills"});
    }
}

TEST_F(RuleSync, StoppingKeepsTheRulesLocallyAndTheFileAlone)
{
    const QByteArray before = ComVantorel_FerloRulesFile::contentDigestAt(shared);
    // An empty path ends syncing for this folder only. The file has to stay watched as long as
    // another folder uses it.
    sync->applySyncChoice(inbox, QString(), false);
    settle();
    EXPECT_FALSE(Set::ruleSetForFolder(inbox)->usesSharedFile());
    EXPECT_EQ(names(inbox), QStringList{"Bills"});
    EXPECT_EQ(sync->watcher().watchedPaths(), QStringList{shared}) << "the desk still syncs";
    sync->applySyncChoice(desk, QString(), false);
    settle();
    EXPECT_TRUE(sync->watcher().watchedPaths().isEmpty());

    // Nobody here uses the file any longer. The new content must be neither taken in nor reported,
    // and the save that follows must not write over it.
    otherMachineWrites({QStringLiteral("Remote")});
    pref->syncSettings();
    // Despite its name this leaves the saved rules alone: the sets asked for afterwards still hold
    // "Bills", now from each folder's own file and not from the shared one.
    Set::deleteAllRules();
    EXPECT_EQ(names(inbox), QStringList{"Bills"}) << "as the next session reads them";
    EXPECT_EQ(names(desk), QStringList{"Bills"});
    EXPECT_NE(ComVantorel_FerloRulesFile::contentDigestAt(shared), before) << "only the other machine wrote it";
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(RuleSync, TheSheetPicksFilesButNotInTheSupportFolderAndWarnsBeforeReplacingRules)
{
    const QString picked = work + QStringLiteral("/Synced/Picked.ferlorules");
    auto& sheet = sync->syncOptions();
    QStringList panels;
    // Replaces the file dialog. It notes which panel was asked for and with what suggested name,
    // then answers at once.
    sheet.setFileChooser([&](QWidget*, ComVantorel_FerloSyncOptionsController::Panel panel, const QString& name,
                             std::function<void(QString)> done) {
        panels << (panel == ComVantorel_FerloSyncOptionsController::Panel::save ? QStringLiteral("save ") + name
                                                                                 : QStringLiteral("open"));
        // The panel was noted just before, so a size of 1 means the first call, which returns a
        // path inside the support folder. Every later call returns the allowed path.
        done(panels.size() == 1 ? ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/x.ferlorules")
                                : picked);
    });
    const auto office = watchedFolder(QStringLiteral("Office"));
    lists->tab().folders().insertFolder(office, -1);
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Scans"), QStringLiteral("s")), office);
    lists->tab().folders().setCurrentFolder(office);
    sync->showSyncOptions();
    ASSERT_TRUE(sheet.sheet() && sheet.sheet()->isVisible());
    // The office does not sync yet, so there is nothing to stop and the button must be hidden.
    EXPECT_FALSE(sheet.sheet()->findChild<QPushButton*>(QStringLiteral("StopSyncing"))->isVisible());

    // The answer is queued beforehand because the refusal alert appears while the path is being
    // chosen.
    alerts.queueAnswer(0);
    sheet.createNewPath();
    settle();
    EXPECT_EQ(alerts.asked().last().request.text, ComVantorel_FerloSyncOptionsController::supportFolderRefusal());
    EXPECT_TRUE(sheet.path().isEmpty());
    // After the refusal the sheet is still usable: the second try opens the same panel with the
    // same suggested name, and this time the path is kept.
    sheet.createNewPath();
    EXPECT_EQ(panels, (QStringList{"save Office.ferlorules", "save Office.ferlorules"}));
    EXPECT_EQ(sheet.path(), picked);
    EXPECT_TRUE(sheet.selectedNewFile());
    // Choosing a path only fills in the sheet. Accepting it is what points the folder's rules at
    // the file and starts the watching.
    sheet.sheet()->accept();
    settle();
    EXPECT_EQ(Set::ruleSetForFolder(office)->filePath(), picked);
    EXPECT_TRUE(sync->watcher().isWatching(picked));

    // An existing file replaces a folder's own rules only after a warning.
    const auto other = watchedFolder(QStringLiteral("Other"));
    lists->tab().folders().insertFolder(other, -1);
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Mine"), QStringLiteral("m")), other);
    lists->tab().folders().setCurrentFolder(other);
    sync->showSyncOptions();
    // The second button cancels the warning, so the file panel must not open and the path stays
    // empty. The first button, queued further down, goes on to the panel.
    alerts.queueAnswer(1);
    sheet.chooseExistingPath();
    settle();
    EXPECT_EQ(alerts.asked().last().request.title, QStringLiteral("Sync Warning"));
    EXPECT_TRUE(sheet.path().isEmpty()) << "cancelled: no panel";
    alerts.queueAnswer(0);
    sheet.chooseExistingPath();
    settle();
    EXPECT_EQ(panels.last(), QStringLiteral("open"));
    // A file has been chosen by now, but the sheet is dismissed. The folder must keep its own
    // rules and stay unsynced.
    sheet.sheet()->reject();
    settle();
    EXPECT_FALSE(Set::ruleSetForFolder(other)->usesSharedFile()) << "cancelling changes nothing";
    EXPECT_EQ(names(other), QStringList{"Mine"});
}

} // namespace
