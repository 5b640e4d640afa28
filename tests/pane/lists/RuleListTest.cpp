/*
 * Checks the rule list of one folder: how visible rows map to real rule indexes, and how
 * searching, pasting, switching, duplicating, editing, removing and saving behave on top of that
 * mapping. Each test starts from a folder with seven rules and row 0 selected, acts through the
 * list, then compares what the list shows with the rule set fetched by ruleSetForFolder. The pane
 * object records alerts, questions, beeps and edited names, and supplies the answers and the
 * editor's behaviour. The last test listens on a private D-Bus to see which run request the list
 * sends.
 */
#include "tests/pane/lists/ListsFixture.h"

#include "model/actions/PhotosAction.h"
#include "model/rules/RulesFile.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>

#include "tests/support/PrivateBus.h"

namespace {

// Both ends are included: range(0, 3) gives 0, 1, 2, 3. A start above the end gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int value = from; value <= to; ++value)
        list.append(value);
    return list;
}

} // namespace

// Keeps the folder beside the list under test, so that a test can look at the stored rules even
// while a search hides some of them.
class RuleListTest : public ListsFixture {
protected:
    // The base fixture has to be set up first, because the folder is added through it. The rules
    // are named from 1 while indexes count from 0, so index 6 holds "Box rule 7".
    void SetUp() override
    {
        ListsFixture::SetUp();
        folder = addFolderWithRules(QStringLiteral("Box"), 7);
        rules.selectVisibleRows({0});
    }
    // Shows real rules 2 and 5 only, with a search that matches their names.
    void filterToRulesTwoAndFive()
    {
        // Both names differ in case from the search words, and the search has two spaces between
        // its words. The helper therefore relies on matching without regard to case and on a rule
        // being shown when it matches any one word.
        rules.model()->ruleAt(2)->setName(QStringLiteral("alpha.pdf"));
        rules.model()->ruleAt(5)->setName(QStringLiteral("Beta"));
        rules.searchRules(QStringLiteral("ALPHA.PDF  beta"));
        ASSERT_EQ(ruleNames(), (QStringList{QStringLiteral("alpha.pdf"), QStringLiteral("Beta")}));
    }

    ComVantorel_FerloFolder::Ptr folder;
};

TEST_F(RuleListTest, VisibleRowsAndRealIndexesMapBothWays)
{
    auto* model = rules.model();
    bool complete = false;
    // The rows go in as 3, 1 and come back as 1, 3: the result is in ascending order, whatever the
    // order of the selection.
    EXPECT_EQ(model->realIndexesForVisibleRows({3, 1}, &complete), (QList<int>{1, 3}));
    EXPECT_TRUE(complete);
    filterToRulesTwoAndFive();
    EXPECT_EQ(model->realIndexesForVisibleRows({1, 0}, &complete), (QList<int>{2, 5}));
    EXPECT_TRUE(complete);
    // Real indexes hidden by the filter are left out: 0, 4 and 6 have no row, 2 is row 0 and 5 is
    // row 1.
    EXPECT_EQ(model->visibleRowsForRealIndexes({0, 2, 4, 5, 6}), (QList<int>{0, 1}));

    // A rule removed behind the filter's back: the rows found before it are kept.
    ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->rules().removeAt(5);
    // Six rules are left, so index 5 is still in range but now holds the former rule 6. The row
    // must not be mapped to that neighbour: only index 2 comes back, and the flag reports the gap.
    EXPECT_EQ(model->realIndexesForVisibleRows({0, 1}, &complete), (QList<int>{2}));
    EXPECT_FALSE(complete);
    // The selection covers the lost rule as well. Asking for its real indexes yields the rule that
    // is still there and raises a single alert about the other.
    rules.selectVisibleRows({0, 1});
    EXPECT_EQ(rules.selectedRealIndexes(), (QList<int>{2}));
    EXPECT_EQ(pane.alerts.size(), 1);
    EXPECT_TRUE(pane.alerts[0].startsWith(QStringLiteral("Rule Error: ")));
}

TEST_F(RuleListTest, SearchMatchesWordsLiterallyInAnyCase)
{
    rules.model()->ruleAt(0)->setName(QStringLiteral("Invoices.pdf"));
    // This name would match too if the dot in the search were taken as a wildcard.
    rules.model()->ruleAt(1)->setName(QStringLiteral("InvoicesXpdf"));
    rules.model()->ruleAt(2)->setName(QStringLiteral("Photos"));
    rules.searchRules(QStringLiteral("invoices.PDF"));
    EXPECT_EQ(ruleNames(), QStringList{QStringLiteral("Invoices.pdf")});
    rules.searchRules(QStringLiteral("photos invoices.pdf"));
    // The matches keep the order of the rule list, not the order of the words typed.
    EXPECT_EQ(ruleNames(), (QStringList{QStringLiteral("Invoices.pdf"), QStringLiteral("Photos")}));
    // Blanks and line breaks contain no word to look for, so the filter is lifted and all seven
    // rules return.
    rules.searchRules(QStringLiteral("  \n"));
    EXPECT_EQ(ruleNames().size(), 7);
    EXPECT_FALSE(rules.model()->isFiltered());
}

TEST_F(RuleListTest, PastingBehindAFilterInsertsAfterTheRealRule)
{
    // The copy is taken before the filter is set, while row 0 is still real rule 0, "Box rule 1".
    const QByteArray copied = [this] {
        rules.selectVisibleRows({0});
        return rules.copyData();
    }();
    ASSERT_FALSE(copied.isEmpty());
    filterToRulesTwoAndFive();
    // Visible row 1 is real rule 5, so the pasted rule belongs at real index 6. Using the visible
    // row as an index would put it at 2.
    rules.selectVisibleRows({1});
    rules.pasteData(copied);
    const auto all = ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[6]->name(), QStringLiteral("Copy of Box rule 1"));
    // A pasted rule needs an identifier of its own, or it could not be told apart from the rule it
    // was copied from.
    EXPECT_NE(all[6]->identifier()->uuidString(), all[0]->identifier()->uuidString());

    // Without a selection nothing is pasted; damaged bytes are refused.
    rules.selectVisibleRows({});
    rules.pasteData(copied);
    EXPECT_EQ(pane.beeps, 1);
    rules.selectVisibleRows({0});
    // Half of the copied bytes cannot be read back as a rule. The count stays at the 8 reached by
    // the one successful paste.
    rules.pasteData(copied.left(copied.size() / 2));
    EXPECT_EQ(ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->rules().count(), 8);
}

TEST_F(RuleListTest, ActivationSwitchesOneRuleOrEveryVisibleRule)
{
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    // Saving first empties the dirty mask, so the equality check below sees only the bit set by
    // the switch.
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    rules.toggleActive(1, false, false);
    EXPECT_FALSE(set->isRuleActive(*rules.model()->ruleAt(1)));
    // Whether a rule is on is kept in the local database and not in the rules file, so switching
    // must not mark the file for writing.
    EXPECT_EQ(set->dirtyMask(), quint64(ComVantorel_FerloRuleSet::localDatabaseBit));
    EXPECT_EQ(rules.model()->data(rules.model()->index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    filterToRulesTwoAndFive();
    // The last argument extends the switch to all visible rules, here the real rules 2 and 5. With
    // rule 1 already off, 7 - 1 - 2 leaves 4 active, which also shows that hidden rules were not
    // touched.
    rules.toggleActive(0, false, true);
    rules.searchRules(QString());
    int active = 0;
    for (const auto& rule : set->ruleList())
        active += set->isRuleActive(*rule) ? 1 : 0;
    EXPECT_EQ(active, 4);

    // Switching on an invalid rule warns.
    auto invalid = ruletest::stampRule(QStringLiteral("broken"), QStringLiteral("x"));
    // An empty list of criteria is what makes this rule invalid.
    invalid->setCriteria(platform::Array());
    rules.addRuleForFolder(invalid, folder);
    // The search was cleared above, so row and real index agree again: the added rule is the
    // eighth and sits in row 7. The next one lands in row 8.
    rules.toggleActive(7, true, false);
    ASSERT_FALSE(pane.alerts.isEmpty());
    EXPECT_TRUE(pane.alerts.last().startsWith(QStringLiteral("Invalid Rule: ")));
    // The alert says why, not only the log.
    EXPECT_TRUE(pane.alerts.last().endsWith(QStringLiteral("\n\nIt has no conditions."))) << pane.alerts.last().toStdString();

    auto photos = ruletest::stampRule(QStringLiteral("to photos"), QStringLiteral("y"));
    photos->setActions(platform::Array{platform::Value(std::make_shared<ComVantorel_FerloPhotosAction>())});
    rules.addRuleForFolder(photos, folder);
    rules.toggleActive(8, true, false);
    EXPECT_TRUE(pane.alerts.last().endsWith(QStringLiteral("\n\nImporting into Photos is not available on Linux.")))
        << pane.alerts.last().toStdString();
    // All rules go off before they go on together, so both invalid rules are switched on in one
    // step. They must then share one alert with the plural title, which gives each rule's name and
    // reason.
    rules.toggleActive(0, false, true);
    rules.toggleActive(0, true, true);
    EXPECT_TRUE(pane.alerts.last().startsWith(QStringLiteral("Invalid Rules: ")));
    EXPECT_TRUE(pane.alerts.last().contains(QStringLiteral("\u201cbroken\u201d: It has no conditions.")))
        << pane.alerts.last().toStdString();
    EXPECT_TRUE(pane.alerts.last().contains(QStringLiteral("\u201cto photos\u201d: Importing into Photos")));
}

TEST_F(RuleListTest, DuplicatingOpensTheEditorOnANamedCopyAndInsertsItAfterTheSelection)
{
    // This editor hands the rule straight back, like a user who accepts the sheet without changing
    // anything.
    pane.editor = [](const ComVantorel_FerloRulePtr& rule, const ComVantorel_FerloListsPane::RuleHandler& done) {
        done(rule);
    };
    rules.selectVisibleRows({2});
    rules.duplicateRule();
    EXPECT_EQ(pane.edited, QStringList{QStringLiteral("Copy of Box rule 3")});
    // The copy of row 2 goes directly below it, to row 3, and becomes the selection.
    EXPECT_EQ(ruleNames().at(3), QStringLiteral("Copy of Box rule 3"));
    EXPECT_EQ(rules.selectedRows(), QList<int>{3});
    const auto all = ComVantorel_FerloRuleSet::ruleSetForFolder(folder)->ruleList();
    EXPECT_NE(all[3]->identifier()->uuidString(), all[2]->identifier()->uuidString());

    // "New Rule" twice gives two rules of that name.
    rules.addRule();
    rules.addRule();
    EXPECT_EQ(ruleNames().count(QStringLiteral("New Rule")), 2);
}

TEST_F(RuleListTest, EditingReplacesTheRuleOrBringsBackOneRemovedMeanwhile)
{
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    const QString identifier = set->ruleList()[1]->identifier()->uuidString();
    pane.editor = [](const ComVantorel_FerloRulePtr& rule, const ComVantorel_FerloListsPane::RuleHandler& done) {
        // The edit is made on a copy, so the stored rule stays as it was until done is called. The
        // copy keeps the identifier, by which the result can be matched to the rule it replaces.
        const auto edited = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->copy());
        edited->setName(QStringLiteral("Renamed"));
        done(edited);
    };
    rules.selectVisibleRows({1});
    rules.editRule();
    EXPECT_EQ(set->ruleList()[1]->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(set->ruleList()[1]->identifier()->uuidString(), identifier);
    EXPECT_EQ(set->rules().count(), 7);

    // Removed while the editor was open: the edited rule returns after its old place.
    pane.editor = [&](const ComVantorel_FerloRulePtr& rule, const ComVantorel_FerloListsPane::RuleHandler& done) {
        // Removing index 1 leaves six rules. The edited rule no longer has a counterpart to
        // replace, so it is inserted at index 2, one past its old place, and the count is seven
        // again.
        rules.removeRulesAtIndexes({1}, folder);
        const auto edited = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule->copy());
        edited->setName(QStringLiteral("Back"));
        done(edited);
    };
    rules.selectVisibleRows({1});
    rules.editRule();
    EXPECT_EQ(set->rules().count(), 7);
    EXPECT_EQ(set->ruleList()[2]->name(), QStringLiteral("Back"));

    rules.selectVisibleRows({0, 1});
    // The editor handles one rule at a time. With two rows selected the request ends in a beep.
    rules.editRule();
    EXPECT_EQ(pane.beeps, 1);
}

TEST_F(RuleListTest, RemovingSelectsTheRuleAtTheFirstIndexOrTheNewLastRule)
{
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    rules.selectVisibleRows({6});
    // A refused question must leave all seven rules in place. The same selection is then used
    // again with consent.
    pane.answer = false;
    rules.removeRule();
    EXPECT_EQ(set->rules().count(), 7);
    EXPECT_EQ(pane.questions.last(), QStringLiteral("Remove Rule: Do you really want to remove the selected rule "
                                                     "\"Box rule 7\"? This operation cannot be undone."));
    pane.answer = true;
    rules.removeRule();
    EXPECT_EQ(set->rules().count(), 6);
    // Row 6 was the last one and no longer exists, so the selection falls back to the new last
    // row, 5.
    EXPECT_EQ(rules.selectedRows(), QList<int>{5});

    rules.selectVisibleRows({1, 2});
    rules.removeRule();
    EXPECT_TRUE(pane.questions.last().startsWith(QStringLiteral("Remove Rules: ")));
    EXPECT_EQ(ruleNames(), (QStringList{QStringLiteral("Box rule 1"), QStringLiteral("Box rule 4"),
                                        QStringLiteral("Box rule 5"), QStringLiteral("Box rule 6")}));
    // Rows 1 and 2 are gone and "Box rule 4" has moved up to row 1, the first removed index, which
    // is selected.
    EXPECT_EQ(rules.selectedRows(), QList<int>{1});

    // These are all four remaining rows. An empty list has nothing to select, so the remove button
    // must be disabled.
    rules.selectVisibleRows(range(0, 3));
    rules.removeRule();
    EXPECT_EQ(rules.model()->rowCount(), 0);
    EXPECT_TRUE(rules.selectedRows().isEmpty());
    EXPECT_FALSE(rules.buttonStates().remove);
}

TEST_F(RuleListTest, EditsStayDirtyWhenTheirFlushFails)
{
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    ASSERT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    ASSERT_EQ(set->dirtyMask(), 0u);
    // The rules file's place is taken by a folder: the write cannot succeed.
    const QString rulesFile = ComVantorel_FerloRulesFile::pathForFolder(*folder);
    ASSERT_TRUE(QFile::remove(rulesFile));
    // A folder with something inside it cannot be replaced by a file, so the obstacle holds
    // whether the rules are written in place or renamed into position.
    ASSERT_TRUE(QDir().mkpath(rulesFile + QStringLiteral("/blocker")));
    rules.setRuleName(0, QStringLiteral("Renamed"));
    EXPECT_FALSE(ComVantorel_FerloRuleSet::flushRuleSets());
    // Only the file's bit is tested, because the other stores may well have been saved. Losing
    // this bit would mean the edit is never written.
    EXPECT_NE(set->dirtyMask() & ComVantorel_FerloRuleSet::localFileBit, 0u);

    ASSERT_TRUE(QDir(rulesFile).removeRecursively());
    // No further edit is made here: the bit that was kept is enough for the next flush to write
    // the new name.
    EXPECT_TRUE(ComVantorel_FerloRuleSet::flushRuleSets());
    EXPECT_EQ(set->dirtyMask(), 0u);
    bool dirty = false;
    platform::Error error;
    // Reading the file again proves that the name reached the disk, which the rule set in memory
    // could not show.
    const auto read = ComVantorel_FerloRuleSet::readRuleSetFromFile(rulesFile, &dirty, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    EXPECT_EQ(read->ruleList()[0]->name(), QStringLiteral("Renamed"));
}

namespace {

// The scheduler's run request as the helper receives it.
class RunRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloHelper")
public:
    QStringList folders;
    // Null until the test has to wait. When set, an arriving request ends that loop.
    QEventLoop* waiting = nullptr;
public slots:
    // Exported over D-Bus under this name, so the name and the single string argument must match
    // the call the list makes.
    void runForFolderWithIdentifier(const QString& identifier)
    {
        folders.append(identifier);
        if (waiting)
            waiting->quit();
    }
};

} // namespace

TEST_F(RuleListTest, RunNowSavesAndAsksTheHelperToRunTheFolder)
{
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    // The helper's side has a connection of its own, separate from the one given to the program
    // below, so the request really travels over the bus.
    QDBusConnection server = bus.connect();
    RunRecorder recorder;
    // The object is registered before the service name, so a caller that sees the name can already
    // reach the object.
    ASSERT_TRUE(server.registerObject(ComVantorel_FerloCommon::helperObjectPath, &recorder,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(ComVantorel_FerloCommon::helperServerName));
    ComVantorel_FerloCommon::setBusConnection(bus.connect());

    EXPECT_TRUE(rules.buttonStates().run);
    rules.runRulesNow();
    // Running stays disabled from the request until watcherTaskDidEnd, so a second click cannot
    // start another run meanwhile.
    EXPECT_FALSE(rules.isRunEnabled());
    EXPECT_FALSE(rules.buttonStates().run);
    EXPECT_EQ(pane.synced, 1);
    // The request may have arrived already. Waiting for it then would last until the timer fires.
    if (recorder.folders.isEmpty()) {
        QEventLoop loop;
        recorder.waiting = &loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // only against a hang
        loop.exec();
    }
    EXPECT_EQ(recorder.folders, QStringList{folder->identifier()});
    rules.watcherTaskDidEnd();
    EXPECT_TRUE(rules.buttonStates().run);
    // The bus ends with this test, so its connection must not stay behind for later tests in the
    // same process.
    ComVantorel_FerloCommon::setBusConnection(std::nullopt);
}

#include "RuleListTest.moc"
