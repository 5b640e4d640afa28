/*
 * Sends made-up drags to the folder list and the rule list of one tab, then checks what the lists,
 * the rule sets and the stored files hold afterwards. Folder rows travel as the data of
 * mimeDataForRows, rules as the data of dragRules and files as plain URLs. A target is a row plus
 * a flag for its lower half, and row -1 stands for the space below the last row. Rule drags are
 * taken from the current folder, so a test selects the source folder before it builds one.
 * Hovering can also arm the timer that opens a folder row, which is why the delay is set before
 * the hover in those tests.
 */
#include "tests/pane/lists/DragDropFixture.h"

#include "model/rules/RulesFile.h"
#include "pane/lists/DroppedFiles.h"
#include "pane/lists/FlickerAnimation.h"
#include "pane/lists/FolderTableView.h"
#include "pane/lists/ListDragPayload.h"
#include "pane/lists/RulePasteboard.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QUrl>

namespace {

// The caller owns the returned data. In a call such as drop(view, fileDrag({p}).get(), 0) the
// temporary lives until the whole expression ends, so the pointer stays valid throughout the drop.
std::unique_ptr<QMimeData> fileDrag(const QStringList& paths)
{
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

} // namespace

// Folders and rules dragged about the two lists of the tab.
class DragDropTest : public DragDropFixture {};

TEST_F(DragDropTest, FoldersReorderByDraggingRows)
{
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
        addToTab(name, 0);
    QListView* view = tab->folderView();
    // Read after the four folders are in, so that the comparison at the end measures the reorders
    // and not the additions.
    const int updates = pane.validatedAll;
    // Rows are renumbered by each successful drop, so a fresh payload is built for every drag
    // instead of reusing one.
    const auto dragRow = [this](int row) {
        return std::unique_ptr<QMimeData>(tab->folderDrops().mimeDataForRows({row}));
    };
    // The second row just below itself stays where it is.
    EXPECT_FALSE(drop(view, dragRow(1).get(), 1, true));
    // The upper half of row 2 and the lower half of row 1 name the same gap, number 2, which is
    // directly below the dragged row.
    EXPECT_FALSE(drop(view, dragRow(1).get(), 2, false));
    EXPECT_EQ(folderNames(), (QStringList{"A", "B", "C", "D"}));
    // To the top; then the first below the third; then to the end.
    EXPECT_TRUE(drop(view, dragRow(1).get(), 0, false));
    EXPECT_EQ(folderNames(), (QStringList{"B", "A", "C", "D"}));
    // B leaves row 0 for the gap below row 2, which is gap 3. Taking B out shifts that gap up by
    // one, so B ends at index 2, between C and D.
    EXPECT_TRUE(drop(view, dragRow(0).get(), 2, true));
    EXPECT_EQ(folderNames(), (QStringList{"A", "C", "B", "D"}));
    // The dragged folder is the current one after the move, wherever it landed.
    EXPECT_EQ(tab->folders().currentFolder()->displayName(), QStringLiteral("B"));
    // Row -1 means the end of the list: A goes from the top to behind D.
    EXPECT_TRUE(drop(view, dragRow(0).get(), -1));
    EXPECT_EQ(folderNames(), (QStringList{"C", "B", "D", "A"}));
    EXPECT_GT(pane.validatedAll, updates) << "every new order is stored and deployed";

    // A folder row carries its folder for file managers too.
    const auto mime = dragRow(0);
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls().first().toLocalFile(), tab->folders().folderList()[0]->path());
}

TEST_F(DragDropTest, AFolderFromAFileManagerIsAddedOnceWhereItIsDropped)
{
    addToTab(QStringLiteral("A"), 0);
    addToTab(QStringLiteral("B"), 0);
    const QString projects = work + QStringLiteral("/Projects");
    const QString other = work + QStringLiteral("/Other");
    const QString bundle = work + QStringLiteral("/Tool.app");
    const QString file = work + QStringLiteral("/notes.txt");
    // The bundle is a real directory on disk, so its refusal below cannot come from a missing
    // path.
    for (const QString& path : {projects, other, bundle})
        ASSERT_TRUE(QDir().mkpath(path));
    // The plain file has to exist too; otherwise its refusal would prove no more than that of the
    // missing folder.
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    QListView* view = tab->folderView();
    // The upper half of row 1 is the gap between A and B, and the new folder takes index 1 there.
    EXPECT_TRUE(drop(view, fileDrag({projects}).get(), 1, false));
    EXPECT_EQ(folderNames(), (QStringList{"A", "Projects", "B"}));
    EXPECT_EQ(tab->folders().currentFolder()->displayName(), QStringLiteral("Projects"));
    // Again, and from another window of ours: still one row.
    drop(view, fileDrag({projects}).get(), 0, false);
    auto fromElsewhere = fileDrag({projects});
    // The payload names row 0 of a different window. Read as a row of this list, it would move A
    // to the end and give Projects, B, A; the unchanged order shows that it was not.
    fromElsewhere->setData(ComVantorel_FerloListDragPayload::folderType,
                           ComVantorel_FerloListDragPayload{"another-window", 0, {}}.encode());
    drop(view, fromElsewhere.get(), -1);
    EXPECT_EQ(folderNames(), (QStringList{"A", "Projects", "B"}));

    // Two at once, a bundle, a plain file, a missing folder, a remote URI: refused.
    for (const auto& refused : {fileDrag({other, projects}), fileDrag({bundle}), fileDrag({file}),
                                fileDrag({work + QStringLiteral("/Missing")})}) {
        // The refusal has to come while the drag is still hovering, and again on release. The
        // braced list owns the four drags until the loop ends.
        EXPECT_FALSE(hover(view, refused.get(), pointAt(view, 0, false)));
        EXPECT_FALSE(drop(view, refused.get(), 0, false));
    }
    QMimeData remote;
    // The path part is that of an existing local folder that is not in the list, so what sets this
    // drag apart is that its URL is not a local one.
    remote.setUrls({QUrl(QStringLiteral("sftp://host/") + other)});
    EXPECT_FALSE(drop(view, &remote, 0, false));
    EXPECT_EQ(folderNames(), (QStringList{"A", "Projects", "B"}));
    // A saved search is a folder one can watch.
    EXPECT_EQ(ComVantorel_FerloDroppedFiles::folderPath(fileDrag({file}).get()), QString());
    const QString search = work + QStringLiteral("/Recent.savedSearch");
    QFile searchFile(search);
    // The file is left empty like notes.txt, which was refused, so the difference between the two
    // lies in the name and not in the content.
    ASSERT_TRUE(searchFile.open(QIODevice::WriteOnly));
    searchFile.close();
    EXPECT_EQ(ComVantorel_FerloDroppedFiles::folderPath(fileDrag({search}).get()), search);
}

TEST_F(DragDropTest, RulesDroppedOnAnotherFolderRowAreCopiedOrMovedWithTheirSwitches)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 3);
    const auto desk = addToTab(QStringLiteral("Desk"), 1);
    // dragRules takes rows of the rule list on show, so Inbox must be current before a drag of its
    // rules is built.
    tab->folders().setCurrentFolder(inbox);
    ASSERT_EQ(activeNamesOf(inbox), (QStringList{"Inbox 1", "Inbox 2", "Inbox 3"}));
    QListView* view = tab->folderView();

    // On their own folder's row: refused.
    EXPECT_FALSE(drop(view, dragRules({0, 1}).get(), 0));
    // Plain: copies, with new identifiers and the switches of their rules.
    const QString firstIdentifier = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox)->ruleList()[0]->identifier()->uuidString();
    EXPECT_TRUE(drop(view, dragRules({0, 1}).get(), 1));
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Inbox 2", "Inbox 3"}));
    EXPECT_EQ(namesOf(desk), (QStringList{"Desk 1", "Inbox 1", "Inbox 2"}));
    // Index 1 of Desk is the copy of Inbox 1, behind Desk's own rule. A shared identifier would
    // make the copy and its original look like one rule.
    EXPECT_NE(ComVantorel_FerloRuleSet::ruleSetForFolder(desk)->ruleList()[1]->identifier()->uuidString(), firstIdentifier);
    EXPECT_EQ(activeNamesOf(desk), (QStringList{"Desk 1", "Inbox 1", "Inbox 2"}));
    EXPECT_EQ(activeNamesOf(inbox), (QStringList{"Inbox 1", "Inbox 2", "Inbox 3"}));

    // With Shift: moved, a working rule still on in its new folder, a switched-off one still off.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    // Until here Inbox has kept its three rules; this drop is the first that takes one away from
    // it.
    EXPECT_TRUE(drop(view, dragRules({2}).get(), 1, false, Qt::ShiftModifier));
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Inbox 2"}));
    EXPECT_EQ(namesOf(desk), (QStringList{"Desk 1", "Inbox 1", "Inbox 2", "Inbox 3"}));
    EXPECT_EQ(activeNamesOf(desk), (QStringList{"Desk 1", "Inbox 1", "Inbox 2", "Inbox 3"}));
    // Inbox now holds Inbox 1 and Inbox 2, so index 1 is Inbox 2, and the drag of row 1 below
    // carries a rule that is switched off.
    const auto inboxSet = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox);
    inboxSet->setRuleActive(inboxSet->ruleList()[1], false);
    EXPECT_TRUE(drop(view, dragRules({1}).get(), 1, false, Qt::ShiftModifier));
    EXPECT_EQ(namesOf(desk).last(), QStringLiteral("Inbox 2"));
    // Desk now has two rules named Inbox 2: the earlier copy, which is on, and the one just moved,
    // which is off. The name appears once here because of the copy; had the move switched its rule
    // on, it would appear twice.
    EXPECT_EQ(activeNamesOf(desk), (QStringList{"Desk 1", "Inbox 1", "Inbox 2", "Inbox 3"}));
    EXPECT_EQ(tab->rules().currentRules().size(), 1u) << "the shown list lost the moved rules";
    // Both folders' rules files change.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    // Both files were written with three rules before the two moves. Inbox then lost two and keeps
    // 1; Desk gained two and has 5. Reading the files back shows that a move marks both the source
    // and the target as changed.
    for (const auto& folder : {inbox, desk}) {
        platform::Error error;
        const auto stored = ComVantorel_FerloRulesFile::read(ComVantorel_FerloRulesFile::pathForFolder(*folder), nullptr, &error);
        ASSERT_TRUE(stored) << error.toString().toStdString();
        EXPECT_EQ(stored->rules().count(), folder == inbox ? 1 : 5);
    }
    EXPECT_TRUE(pane.validated.contains(inbox->identifier()));
    EXPECT_TRUE(pane.validated.contains(desk->identifier()));
}

TEST_F(DragDropTest, RulesReorderWithinTheirListAndControlCopiesThem)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 5);
    tab->folders().setCurrentFolder(inbox);
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox);
    // One of the two rules dragged below is off and the other on, so a switch that stayed behind
    // at the old position would show.
    set->setRuleActive(set->ruleList()[1], false);
    QListView* view = tab->ruleView();

    // Between themselves: nothing changes.
    EXPECT_FALSE(drop(view, dragRules({0, 1}).get(), 1, false));
    // The lower half of row 0 is gap 1 again, inside the dragged pair, so there is nothing to
    // move.
    EXPECT_FALSE(drop(view, dragRules({0, 1}).get(), 0, true));
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Inbox 2", "Inbox 3", "Inbox 4", "Inbox 5"}));
    // Rules 1 and 2 to the row after rule 4; their switches go with them.
    EXPECT_TRUE(drop(view, dragRules({0, 1}).get(), 3, true));
    // The target is gap 4. Both dragged rules stood above it, so after their removal the insertion
    // index is 4 - 2 = 2.
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 3", "Inbox 4", "Inbox 1", "Inbox 2", "Inbox 5"}));
    EXPECT_EQ(activeNamesOf(inbox), (QStringList{"Inbox 3", "Inbox 4", "Inbox 1", "Inbox 5"}));
    // The selection follows the moved rules from rows 0 and 1 to rows 2 and 3.
    EXPECT_EQ(tab->rules().selectedRows(), (QList<int>{2, 3}));
    // With Control: switched-off copies named "Copy of …", at the end.
    EXPECT_TRUE(drop(view, dragRules({0}).get(), -1, false, Qt::ControlModifier));
    // Row 0 is Inbox 3 by now. It is switched on, which makes the switched-off copy a result of
    // the copying and not of its original.
    EXPECT_EQ(namesOf(inbox).last(), QStringLiteral("Copy of Inbox 3"));
    EXPECT_FALSE(activeNamesOf(inbox).contains(QStringLiteral("Copy of Inbox 3")));
    EXPECT_EQ(namesOf(inbox).size(), 6);
}

TEST_F(DragDropTest, AFolderRowSpringsOpenUnderRulesAndTheDropGoesOnIntoItsList)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 2);
    const auto desk = addToTab(QStringLiteral("Desk"), 2);
    tab->folders().setCurrentFolder(inbox);
    auto& drops = tab->folderDrops();
    drops.setSpringLoadDelay(20);
    // This one payload serves the whole test. It keeps pointing at rule 1 of Inbox, even after the
    // tab has switched to Desk, and that is what lets the drag go on into another folder's list.
    const auto mime = dragRules({1});

    // Resting on the selected row opens nothing; on Desk it opens after the delay.
    hover(tab->folderView(), mime.get(), pointAt(tab->folderView(), 0, false));
    EXPECT_FALSE(drops.isSpringLoadPending());
    hover(tab->folderView(), mime.get(), pointAt(tab->folderView(), 1, false));
    EXPECT_EQ(drops.dragTargetRow(), 1);
    EXPECT_EQ(drops.dragSourceRow(), 0);
    ASSERT_TRUE(drops.isSpringLoadPending());
    // The timer fires from the event loop, so the test has to run events until Desk is open.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return tab->folders().currentFolder() == desk; }));
    EXPECT_EQ(tab->rules().currentFolder(), desk);
    leave(tab->folderView());
    // Leaving the view resets the target row to -1, even though the folder opened in the meantime.
    EXPECT_EQ(drops.dragTargetRow(), -1);

    // On into Desk's list, above its first rule: copied (Shift would move), switched off.
    EXPECT_TRUE(drop(tab->ruleView(), mime.get(), 0, false));
    EXPECT_EQ(namesOf(desk), (QStringList{"Inbox 2", "Desk 1", "Desk 2"}));
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Inbox 2"}));
    // The copied rule is off here, whereas a drop on the folder's row keeps the switch. The place
    // of the drop decides, not the pair of folders.
    EXPECT_EQ(activeNamesOf(desk), (QStringList{"Desk 1", "Desk 2"}));
    // Copying left Inbox as it was, so position 1 in the payload still means Inbox 2, and Shift
    // now moves that rule out.
    EXPECT_TRUE(drop(tab->ruleView(), mime.get(), -1, false, Qt::ShiftModifier));
    EXPECT_EQ(namesOf(inbox), QStringList{"Inbox 1"});
    EXPECT_EQ(namesOf(desk), (QStringList{"Inbox 2", "Desk 1", "Desk 2", "Inbox 2"}));
    EXPECT_EQ(activeNamesOf(desk), (QStringList{"Desk 1", "Desk 2"}));
}

TEST_F(DragDropTest, TheSpaceBarOpensARowAtOnceAndSwitchedOffSpringLoadingOpensNone)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 1);
    const auto desk = addToTab(QStringLiteral("Desk"), 0);
    tab->folders().setCurrentFolder(inbox);
    auto& drops = tab->folderDrops();
    const auto mime = dragRules({0});

    // A negative delay turns the opening off: the hover over Desk starts no timer.
    drops.setSpringLoadDelay(-1);
    hover(tab->folderView(), mime.get(), pointAt(tab->folderView(), 1, false));
    EXPECT_FALSE(drops.isSpringLoadPending());
    leave(tab->folderView());

    // An hour is far longer than the test runs, so if Desk opens, the key did it and not the
    // timer.
    drops.setSpringLoadDelay(60 * 60 * 1000);
    hover(tab->folderView(), mime.get(), pointAt(tab->folderView(), 1, false));
    ASSERT_TRUE(drops.isSpringLoadPending());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // sendEvent delivers the key before it returns, so the folder is checked straight away without
    // running events.
    QApplication::sendEvent(tab->folderView(), &space);
    EXPECT_EQ(tab->folders().currentFolder(), desk);
    // The key must also cancel the waiting timer, or the row would be opened a second time later
    // on.
    EXPECT_FALSE(drops.isSpringLoadPending());
}

TEST(FlickerAnimationTest, TheHighlightShowsInTheSecondAndLastQuarters)
{
    struct Case {
        qreal progress;
        bool shown;
    };
    // Both ends of the lit ranges count as lit: 0.25 to 0.5 and 0.75 to 1.0. The blink therefore
    // starts dark and ends with the highlight showing.
    const Case cases[] = {{0.0, false}, {0.2, false}, {0.25, true},  {0.4, true}, {0.5, true},
                          {0.6, false}, {0.74, false}, {0.75, true}, {0.9, true}, {1.0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(ComVantorel_FerloFlickerAnimation::highlightAtProgress(c.progress), c.shown) << c.progress;
    EXPECT_EQ(ComVantorel_FerloFlickerAnimation().duration(), 350);
}

// The row under a rule drag blinks twice before it opens: the drop highlight
// goes off, on, off and on again over the blink, and only its end opens the
// folder. With the desktop's reduced motion the row opens without a blink.
TEST_F(DragDropTest, AFolderRowBlinksTwiceBeforeItOpensAndAtOnceWithReducedMotion)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 1);
    const auto desk = addToTab(QStringLiteral("Desk"), 0);
    const auto office = addToTab(QStringLiteral("Office"), 0);
    tab->folders().setCurrentFolder(inbox);
    auto& drops = tab->folderDrops();
    auto* view = qobject_cast<ComVantorel_FerloFolderTableView*>(tab->folderView());
    ASSERT_TRUE(view);
    ComVantorel_FerloFlickerAnimation& blink = drops.flickerAnimation();
    // No waiting before the blink, but the start still goes through the event loop, hence the
    // processEventsUntil after each hover.
    drops.setSpringLoadDelay(0);
    const auto mime = dragRules({0});

    hover(view, mime.get(), pointAt(view, 1, false));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return blink.state() == QAbstractAnimation::Running; }));
    QList<bool> seen;
    // Connected once the blink is running, so the dark start is not recorded and the first entry
    // is the change to lit.
    QObject::connect(&blink, &ComVantorel_FerloFlickerAnimation::highlightChanged, view,
                     [&](bool shown) { seen.append(shown); });
    EXPECT_FALSE(view->isDropHighlightShown()) << "the blink starts dark";
    // Setting the time by hand makes the steps independent of the clock. Of 350 ms, 50 is 0.14 and
    // dark, 100 and 150 are lit, 200 (0.57) and 250 (0.71) are dark and 300 (0.86) is lit, which
    // makes three changes.
    for (const int ms : {50, 100, 150, 200, 250, 300}) {
        blink.setCurrentTime(ms);
        EXPECT_EQ(tab->folders().currentFolder(), inbox) << "opened before the blink ended, at " << ms << " ms";
    }
    // Reaching the full duration finishes the animation, and the folder opens within this call.
    blink.setCurrentTime(ComVantorel_FerloFlickerAnimation::durationMs);
    EXPECT_EQ(seen, (QList<bool>{true, false, true}));
    EXPECT_TRUE(view->isDropHighlightShown());
    EXPECT_EQ(tab->folders().currentFolder(), desk);
    leave(view);

    // Moving on to another row during the blink breaks it off and keeps the highlight.
    tab->folders().setCurrentFolder(inbox);
    hover(view, mime.get(), pointAt(view, 1, false));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return blink.state() == QAbstractAnimation::Running; }));
    // At 200 ms the highlight is off, the state in which breaking off has to bring it back.
    blink.setCurrentTime(200);
    ASSERT_FALSE(view->isDropHighlightShown());
    leave(view);
    EXPECT_EQ(blink.state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(view->isDropHighlightShown());
    EXPECT_EQ(tab->folders().currentFolder(), inbox);

    pane.motion.setReduced(true);
    // Office is used because neither earlier part opened it, so its becoming current can come from
    // this hover alone.
    hover(view, mime.get(), pointAt(view, 2, false));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return tab->folders().currentFolder() == office; }));
    EXPECT_EQ(blink.state(), QAbstractAnimation::Stopped) << "no blink with reduced motion";
    EXPECT_TRUE(view->isDropHighlightShown());
}

TEST_F(DragDropTest, ARulesFileDroppedOnARowOrIntoTheListIsImportedThere)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 2);
    const auto desk = addToTab(QStringLiteral("Desk"), 1);
    // The suffix is in capitals, and the file must still be taken for a rules file.
    const QString exported = work + QStringLiteral("/Inbox.FERLORULES");
    ASSERT_TRUE(tab->exchange().exportRulesOfFolder(inbox, exported));
    tab->folders().setCurrentFolder(inbox);

    // Inbox is on show, but the rules go to the folder of the row under the drop, which is Desk.
    EXPECT_TRUE(drop(tab->folderView(), fileDrag({exported}).get(), 1));
    EXPECT_EQ(namesOf(desk), (QStringList{"Desk 1", "Inbox 1", "Inbox 2"}));
    EXPECT_EQ(activeNamesOf(desk), QStringList{"Desk 1"});
    EXPECT_TRUE(drop(tab->ruleView(), fileDrag({exported}).get(), 0, true));
    // The lower half of row 0 is gap 1, so both imported rules go in between the two that were
    // there.
    EXPECT_EQ(namesOf(inbox), (QStringList{"Inbox 1", "Inbox 1", "Inbox 2", "Inbox 2"}));
    EXPECT_EQ(folderNames(), (QStringList{"Inbox", "Desk"})) << "a rules file is no folder";
}

TEST_F(DragDropTest, RulesFromAnotherWindowArriveAsNewRulesSwitchedOff)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 2);
    tab->folders().setCurrentFolder(inbox);
    // What another window's rule drag carries: its positions and the rules.
    const auto visitor = ruletest::stampRule(QStringLiteral("Visitor"), QStringLiteral("x"));
    QMimeData mime;
    // Position 0 exists in this window as well. If it were used, Shift would merely move Inbox 1
    // to the end and the list would stay at two rules instead of growing to three.
    mime.setData(ComVantorel_FerloListDragPayload::ruleLocationType,
                 ComVantorel_FerloListDragPayload{"another-window", 0, {0}}.encode());
    mime.setData(ComVantorel_FerloRulePasteboard::rulesType, ComVantorel_FerloRulePasteboard::archiveRules({visitor}));

    // Its positions mean nothing here: its archive is read instead.
    EXPECT_TRUE(drop(tab->ruleView(), &mime, -1, false, Qt::ShiftModifier));
    const auto all = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox)->ruleList();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]->name(), QStringLiteral("Visitor"));
    EXPECT_NE(all[2]->identifier()->uuidString(), visitor->identifier()->uuidString());
    EXPECT_EQ(activeNamesOf(inbox), (QStringList{"Inbox 1", "Inbox 2"}));
}

TEST_F(DragDropTest, TheDropPlaceIsShownOnTheRowOrBetweenRows)
{
    const auto inbox = addToTab(QStringLiteral("Inbox"), 3);
    addToTab(QStringLiteral("Desk"), 0);
    tab->folders().setCurrentFolder(inbox);
    auto* folderView = static_cast<ComVantorel_FerloFolderTableView*>(tab->folderView());
    auto* ruleView = static_cast<ComVantorel_FerloFolderTableView*>(tab->ruleView());
    const auto rulesMime = dragRules({0});
    // Rules go into a folder, not between folders, so even the lower half of the row marks the row
    // itself.
    hover(folderView, rulesMime.get(), pointAt(folderView, 1, true));
    EXPECT_EQ(folderView->dropPlace().row, 1);
    EXPECT_TRUE(folderView->dropPlace().onRow);
    leave(folderView);
    EXPECT_EQ(folderView->dropPlace().row, -1);
    // In the rule list the lower half of row 2 becomes gap 3, which is behind the last of the
    // three rules.
    hover(ruleView, rulesMime.get(), pointAt(ruleView, 2, true));
    EXPECT_EQ(ruleView->dropPlace().row, 3);
    EXPECT_FALSE(ruleView->dropPlace().onRow);
    leave(ruleView);
    // The same point as in the first hover, but a dragged folder is placed between rows: the mark
    // is gap 2 and not row 1.
    const std::unique_ptr<QMimeData> folderMime(tab->folderDrops().mimeDataForRows({0}));
    hover(folderView, folderMime.get(), pointAt(folderView, 1, true));
    EXPECT_EQ(folderView->dropPlace().row, 2);
    EXPECT_FALSE(folderView->dropPlace().onRow);
    leave(folderView);
}
