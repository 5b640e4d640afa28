#include "tests/pane/preview/FolderPreviewFixture.h"

#include "pane/preview/FileInfoController.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/widgets/UrlRecorder.h"
#include "tests/support/fake_desktop/RecordingFileManager.h"

#include "pane/preview/FilePreviewWindow.h"
#include "pane/preview/FolderPreviewFileDelegate.h"
#include "platform/files/FileAnnotations.h"
#include "platform/ui/LabelColourTable.h"
#include "platform/ipc/FileManagerWindow.h"
#include "pane/preview/FolderPreviewListing.h"
#include "pane/preview/FolderPreviewSortProxy.h"

#include "model/files/Date.h"
#include "model/files/FileData.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <sys/xattr.h>

using Model = ComVantorel_FerloFolderPreviewModel;
using Evaluator = ComVantorel_FerloFolderPreviewEvaluator;
using State = ComVantorel_FerloFolderPreviewResult::RuleState;
using platform::Value;

namespace {

QStringList names(const std::vector<ComVantorel_FerloFolderPreviewListing::Entry>& entries, bool duplicatesOnly = false)
{
    QStringList listed;
    for (const auto& entry : entries)
        if (!duplicatesOnly || entry.possibleDuplicate)
            listed.append(QFileInfo(entry.path).fileName());
    listed.sort();
    return listed;
}

// A file column whose cells count how often each role was asked for.
class CountingModel : public QStandardItemModel {
public:
    QVariant data(const QModelIndex& index, int role) const override
    {
        ++reads[role];
        return QStandardItemModel::data(index, role);
    }
    mutable QHash<int, int> reads;
};

} // namespace

class FolderPreviewTest : public FolderPreviewFixture {};

// Rules run in the worker's order on one file: a match ends the evaluation
// unless the rule continues; an inactive rule gets a record, never a run.
TEST_F(FolderPreviewTest, RulesRunInOrderWithContinuationAndInactiveRulesStayUnevaluated)
{
    makeFile(file(QStringLiteral("notes.txt")));
    struct Case {
        const char* label;
        bool firstContinues;
        bool firstActive;
        QStringList matched;
        QList<State> states;
    };
    const QList<Case> cases{
        {"A ends the evaluation", false, true, {"A"}, {State::matched, State::notEvaluated, State::notEvaluated}},
        {"A continues", true, true, {"A", "B"}, {State::matched, State::notMatched, State::matched}},
        {"A is off", false, false, {"B"}, {State::notEvaluated, State::notMatched, State::matched}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        platform::Array firstActions{platform::Value(TestStampAction::make(Value(QStringLiteral("a"))))};
        if (c.firstContinues)
            firstActions.append(continueAction());
        auto first = rule(QStringLiteral("A"), QStringLiteral("notes.txt"), firstActions);
        first->setActive(c.firstActive);
        const std::vector<ComVantorel_FerloRulePtr> rules{
            first, rule(QStringLiteral("Other"), QStringLiteral("else.txt"), {Value(TestStampAction::make(Value(1)))}),
            rule(QStringLiteral("B"), QStringLiteral("notes.txt"), {Value(TestStampAction::make(Value(2)))})};
        const auto data = ComVantorel_FerloFileData::fileDataWithPath(file(QStringLiteral("notes.txt")));
        data->setFerloAttributes(platform::Dictionary());
        data->setExecutionContext(Evaluator::previewContext(downloads));
        const auto result = Evaluator::evaluateFile(rules, data);
        EXPECT_EQ(result.matchedRules, c.matched);
        EXPECT_EQ(result.ruleStates, c.states);
        EXPECT_EQ(result.records.size(), 3u);
        EXPECT_TRUE(result.errorString.isEmpty());
    }
}

// The listing leaves out incomplete downloads always, hidden files unless
// "ScanInvisibles" is a true number, and marks duplicate downloads only
// when the folder purges them; it never moves the process's working
// directory, which other threads resolve relative paths against.
TEST_F(FolderPreviewTest, ListsFilesAsTheWorkerTakesThemWithoutChangingTheWorkingDirectory)
{
    makeFixtureFiles();
    struct Case {
        const char* label;
        Value scanInvisibles;
        bool purgeDupes;
        bool hiddenListed;
        QStringList duplicates;
    };
    const QList<Case> cases{
        {"defaults", Value(), false, false, {}},
        {"ScanInvisibles as text is ignored", Value(QStringLiteral("yes")), false, false, {}},
        {"ScanInvisibles on", Value(true), false, true, {}},
        {"PurgeDupes on", Value(false), true, false, {"notes (1).txt"}},
    };
    const QString workingDirectory = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.scanInvisibles.isNull())
            setPreference(QStringLiteral("ScanInvisibles"), c.scanInvisibles);
        saveRules({rule(QStringLiteral("R"), QStringLiteral("none"), {Value(TestStampAction::make(Value(1)))})},
                  c.purgeDupes ? platform::Dictionary{{ComVantorel_FerloRuleSet::purgeDupesOption, true}}
                               : platform::Dictionary());
        ComVantorel_FerloRuleSet::flushRuleSets();
        ComVantorel_FerloFolderPreviewSource source(folder);
        const auto top = source.topLevelEntries();
        QStringList expected{"Projects", "notes (1).txt", "notes.txt", "photo.png", "report.pdf", "run.sh"};
        if (c.hiddenListed)
            expected.append(QStringLiteral(".hidden"));
        expected.sort();
        EXPECT_EQ(names(top), expected);
        EXPECT_EQ(names(top, true), c.duplicates);
        const auto projects = std::find_if(top.begin(), top.end(), [](const auto& entry) {
            return entry.path.endsWith(QLatin1String("/Projects"));
        });
        ASSERT_NE(projects, top.end());
        EXPECT_EQ(names(source.childEntries(projects->path)), (QStringList{"Plans", "plan.txt"}));
        EXPECT_EQ(QDir::currentPath(), workingDirectory);
    }
}

// The window opens before any file is listed or any rule has run: thousands
// of files or one slow condition are listed and evaluated off the main
// thread, and the rows and results arrive afterwards through the event loop.
TEST_F(FolderPreviewTest, OpensBeforeAnyRuleRunsAndResultsArriveLater)
{
    for (int index = 0; index < 300; ++index)
        makeFile(file(QStringLiteral("file-%1.txt").arg(index)));
    saveRules({rule(QStringLiteral("Ten"), QStringLiteral("file-10.txt"), {Value(TestStampAction::make(Value(1)))})});
    const auto dialog = openPreview();
    EXPECT_TRUE(dialog->isListing());
    EXPECT_EQ(dialog->previewModel()->evaluatedCount(), 0) << "no rule may run on the main thread";
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !dialog->isListing(); }));
    EXPECT_EQ(dialog->previewModel()->rowCountTotal(), 300);
    ASSERT_TRUE(waitForResults(*dialog));
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("file-10.txt")), Model::rulesColumn), QStringLiteral("Ten"));
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("file-11.txt")), Model::rulesColumn), QString());
}

// Over a database the worker wrote: dates matched and the worker's errors
// show, a folder a recursive rule enters expands, the status sort puts the
// error first, and the keyboard alone sorts, expands, previews, copies the
// error and toggles the status bar.
TEST_F(FolderPreviewTest, ShowsTheWorkersRecordsExpandsRecursiveFoldersAndWorksByKeyboard)
{
    makeFixtureFiles();
    saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Notes")),
               countingRule(QStringLiteral("photo.png"), QStringLiteral("Broken"),
                            platform::Dictionary{{QStringLiteral("fail"), true}}),
               rule(QStringLiteral("Descend"), QStringLiteral("Projects"), {recurseAction()}),
               countingRule(QStringLiteral("plan.txt"), QStringLiteral("Plan"))});
    ASSERT_TRUE(runWorker(true));
    // The worker stores when the action failed; the message is what its
    // event log adds for a reported error.
    ASSERT_TRUE(storedRecord(QStringLiteral("photo.png")).value(Keys::lastErrorTime).isDate());
    addStoredErrorMessage(QStringLiteral("photo.png"), QStringLiteral("disk on fire"));
    const auto dialog = openPreview();
    dialog->show();
    ASSERT_TRUE(waitForResults(*dialog));
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("notes.txt")), Model::rulesColumn), QStringLiteral("Notes"));
    EXPECT_FALSE(cell(*dialog, file(QStringLiteral("notes.txt")), Model::statusColumn).isEmpty())
        << "the date the worker matched it";
    const QString photoError = cell(*dialog, file(QStringLiteral("photo.png")), Model::statusColumn);
    EXPECT_TRUE(photoError.endsWith(QStringLiteral(" : disk on fire"))) << photoError.toStdString();

    QTreeView* outline = dialog->outline();
    outline->setFocus();
    // Sort by status (Ctrl+3): the row with the error comes first; again:
    // it goes last.
    QTest::keyClick(outline, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(outline->header()->sortIndicatorSection(), Model::statusColumn);
    EXPECT_TRUE(outline->model()->index(0, 0).data(Model::pathRole).toString().endsWith(QLatin1String("photo.png")));
    QTest::keyClick(outline, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(outline->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_FALSE(outline->model()->index(0, 0).data(Model::pathRole).toString().endsWith(QLatin1String("photo.png")));
    QTest::keyClick(outline, Qt::Key_3, Qt::ControlModifier);
    // Copy its error.
    outline->setCurrentIndex(outline->model()->index(0, 0));
    QTest::keyClick(outline, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), photoError);
    // Expand the folder the recursive rule enters.
    const QModelIndex projects = static_cast<QSortFilterProxyModel*>(outline->model())
                                     ->mapFromSource(dialog->previewModel()->indexForPath(file(QStringLiteral("Projects"))));
    ASSERT_TRUE(projects.isValid());
    EXPECT_TRUE(outline->model()->hasChildren(projects));
    outline->setCurrentIndex(projects);
    QTest::keyClick(outline, Qt::Key_Right);
    ASSERT_TRUE(waitForResults(*dialog));
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("Projects/plan.txt")), Model::rulesColumn), QStringLiteral("Plan"));
    EXPECT_FALSE(outline->model()->hasChildren(static_cast<QSortFilterProxyModel*>(outline->model())->mapFromSource(
        dialog->previewModel()->indexForPath(file(QStringLiteral("notes.txt"))))));
    // Preview by Space, following the selection, and Space again closes it.
    outline->setCurrentIndex(static_cast<QSortFilterProxyModel*>(outline->model())
                                 ->mapFromSource(dialog->previewModel()->indexForPath(file(QStringLiteral("notes.txt")))));
    QTest::keyClick(outline, Qt::Key_Space);
    EXPECT_TRUE(dialog->previewWindow()->isVisible());
    EXPECT_EQ(dialog->previewWindow()->path(), file(QStringLiteral("notes.txt")));
    outline->setCurrentIndex(static_cast<QSortFilterProxyModel*>(outline->model())
                                 ->mapFromSource(dialog->previewModel()->indexForPath(file(QStringLiteral("run.sh")))));
    EXPECT_EQ(dialog->previewWindow()->path(), file(QStringLiteral("run.sh")));
    QTest::keyClick(outline, Qt::Key_Space);
    EXPECT_FALSE(dialog->previewWindow()->isVisible());
    // The status bar toggles with Ctrl+/ and Ctrl+Alt+P.
    const bool shown = dialog->statusBar()->isVisible();
    QTest::keyClick(outline, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_NE(dialog->statusBar()->isVisible(), shown);
    QTest::keyClick(outline, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dialog->statusBar()->isVisible(), shown);
    // Reveal (Ctrl+R) reaches the file manager on the bus with the file's URI.
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    QDBusConnection server = bus.connect();
    RecordingFileManager fileManager;
    ASSERT_TRUE(server.registerObject(platform::FileManagerWindow::objectPath, &fileManager,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(platform::FileManagerWindow::service));
    dialog->setFileManagerBus(bus.connect());
    QTest::keyClick(outline, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !fileManager.records().isEmpty(); }));
    EXPECT_EQ(fileManager.records(), QStringList{QStringLiteral("ShowItems ")
                                                 + QUrl::fromLocalFile(file(QStringLiteral("run.sh"))).toString()});
    // The file info hook names the file and its matching rule.
    QString infoPath, infoRule;
    QObject::connect(dialog.get(), &ComVantorel_FerloFolderPreviewDialog::fileInfoRequested,
                     [&](const QString& path, const QString& ruleName) { infoPath = path, infoRule = ruleName; });
    outline->setCurrentIndex(static_cast<QSortFilterProxyModel*>(outline->model())
                                 ->mapFromSource(dialog->previewModel()->indexForPath(file(QStringLiteral("notes.txt")))));
    QTest::keyClick(outline, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(infoPath, file(QStringLiteral("notes.txt")));
    EXPECT_EQ(infoRule, QStringLiteral("Notes"));
    // And the panel opens on it with the rule that matched chosen.
    ASSERT_NE(dialog->fileInfo(), nullptr);
    EXPECT_TRUE(dialog->fileInfo()->isOpen());
    ASSERT_TRUE(dialog->fileInfo()->currentMatchRecord());
    EXPECT_EQ(ComVantorel_FerloFileInfoController::ruleStatus(*dialog->fileInfo()->currentMatchRecord()),
              ComVantorel_FerloFileInfoController::RuleStatus::Matched);
    dialog->fileInfo()->close();
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// Every control is reached by Tab and named for accessibility.
// The file info panel opened from the preview shows the file as the rules
// saw it: with the worker's record, so the date it last matched and the
// date added the worker fixed, not dates worked out afresh.
TEST_F(FolderPreviewTest, FileInfoShowsTheWorkersRecordOfTheFile)
{
    makeFile(file(QStringLiteral("notes.txt")));
    saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Notes"))});
    ASSERT_TRUE(runWorker(true));
    // A date added long before the file's own dates: only the record knows it.
    {
        const QString path = ComVantorel_FerloCommon::dbPathForFolder(*folder);
        auto database = ComVantorel_FerloFileDB::initWithPath(folder->path(), path);
        ASSERT_TRUE(database);
        platform::Dictionary record
            = database->root().value(Keys::contents).toDictionary().value(QStringLiteral("notes.txt")).toDictionary();
        ASSERT_TRUE(record.contains(Keys::dateMatched));
        record.setValue(Keys::dateAdded, platform::Date::fromUnixTime(1000000000.0));
        ASSERT_TRUE(database->writeToFile(path));
    }
    const platform::Dictionary stored = storedRecord(QStringLiteral("notes.txt"));
    const auto dialog = openPreview();
    dialog->show();
    ASSERT_TRUE(waitForResults(*dialog));
    auto* outline = dialog->outline();
    outline->setFocus();
    outline->setCurrentIndex(static_cast<QSortFilterProxyModel*>(outline->model())
                                 ->mapFromSource(dialog->previewModel()->indexForPath(file(QStringLiteral("notes.txt")))));
    QTest::keyClick(outline, Qt::Key_I, Qt::ControlModifier);
    ASSERT_NE(dialog->fileInfo(), nullptr);
    const auto shown = dialog->fileInfo()->file();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->path(), file(QStringLiteral("notes.txt")));
    // The dates the panel lists are the file data's, read from its record.
    const auto dateMatched = shown->dateMatched();
    ASSERT_TRUE(dateMatched && !dateMatched->isNullDate()) << "the date the worker matched it";
    EXPECT_EQ(dateMatched->dateValue(), stored.value(Keys::dateMatched).toDate());
    const auto dateAdded = shown->dateAdded();
    ASSERT_TRUE(dateAdded);
    EXPECT_EQ(dateAdded->dateValue(), platform::Date::fromUnixTime(1000000000.0)) << "the worker's, not worked out anew";
    dialog->fileInfo()->close();
}

// Each real run of a rule over one file, then the preview: the error shown
// is the one of the latest run, whether an action stored an error of its
// own, failed telling nothing or raised; a success clears every trace.
TEST_F(FolderPreviewTest, ShowsTheLatestRunsErrorAndNoneAfterASuccess)
{
    makeFile(file(QStringLiteral("notes.txt")));
    const QString told = QStringLiteral("The actions of rule Copy could not be completed on file notes.txt.");
    const struct {
        const char* run;
        platform::Dictionary options;
        QString error; // empty: none is shown
    } runs[] = {
        {"fails with its own error", {{QStringLiteral("failWith"), QStringLiteral("Disk full")}}, QStringLiteral("Disk full")},
        {"fails telling nothing", {{QStringLiteral("fail"), true}}, told},
        {"fails with its own error again", {{QStringLiteral("failWith"), QStringLiteral("Disk full")}},
         QStringLiteral("Disk full")},
        {"raises", {{QStringLiteral("throw"), QStringLiteral("disk on fire")}}, QStringLiteral("disk on fire")},
        {"fails with another error", {{QStringLiteral("failWith"), QStringLiteral("No room")}}, QStringLiteral("No room")},
        {"succeeds", {}, QString()},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Copy"), run.options)});
        ASSERT_TRUE(runWorker(true));
        const platform::Dictionary record = storedRecord(QStringLiteral("notes.txt"));
        const auto dialog = openPreview();
        ASSERT_TRUE(waitForResults(*dialog));
        const QString status = cell(*dialog, file(QStringLiteral("notes.txt")), Model::statusColumn);
        if (run.error.isEmpty()) {
            for (const QString& key : {Keys::lastError, Keys::lastErrorMessage, Keys::lastErrorTime})
                EXPECT_FALSE(record.contains(key)) << key.toStdString();
            EXPECT_FALSE(status.contains(QStringLiteral(" : "))) << status.toStdString();
            EXPECT_FALSE(status.isEmpty()) << "the date the worker matched it";
        } else {
            EXPECT_TRUE(status.endsWith(QStringLiteral(" : ") + run.error)) << status.toStdString();
        }
    }
}

// A database the worker cannot use is its worker's to keep aside: the
// preview lists the folder as with no records and leaves the file alone.
TEST_F(FolderPreviewTest, ADamagedDatabaseStaysWhereItIs)
{
    makeFile(file(QStringLiteral("notes.txt")));
    saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Notes"))});
    const QString database = ComVantorel_FerloCommon::dbPathForFolder(*folder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    const QByteArray damaged("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Version</key>");
    ASSERT_TRUE(writeFile(database, damaged));
    const auto dialog = openPreview();
    ASSERT_TRUE(waitForResults(*dialog));
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("notes.txt")), Model::rulesColumn), QStringLiteral("Notes"));
    EXPECT_EQ(readAll(database), damaged);
    EXPECT_TRUE(QDir(QFileInfo(database).path()).entryList({QFileInfo(database).fileName() + QStringLiteral(".damaged-*")})
                    .isEmpty());
}

TEST_F(FolderPreviewTest, EveryControlIsReachedByTabAndNamed)
{
    makeFixtureFiles();
    saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Notes"))});
    const auto dialog = openPreview();
    dialog->show();
    ASSERT_TRUE(waitForResults(*dialog));
    dialog->outline()->setFocus();
    ferlotest::expectNamedAndReached(ferlotest::visibleTabStops(dialog.get()),
                                     ferlotest::tabWalk(dialog->outline(), 20));
}

// A smart folder lists its saved search's results and shows the status bar,
// read as it shows; a rule on tags sees the user's tags in extended attributes.
TEST_F(FolderPreviewTest, ASmartFolderListsTheResultsOfItsSearchWithTheStatusBar)
{
    makeFixtureFiles();
    const QByteArray tagged = QFile::encodeName(file(QStringLiteral("notes.txt")));
    ASSERT_EQ(::setxattr(tagged.constData(), "user.xdg.tags", "Red,Project", 11, 0), 0);
    const QString search = work + QStringLiteral("/Notes.savedSearch");
    ASSERT_TRUE(writeFile(search, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>scopes</key><array><string>" + downloads.toUtf8() + "</string></array>"
                                  "<key>query</key><dict><key>nameContains</key><string>notes</string></dict>"
                                  "</dict></plist>\n"));
    platform::Error error;
    folder = ComVantorel_FerloFolder::folderWithPath(search, &error);
    ASSERT_TRUE(folder && folder->isSmartFolder()) << error.toString().toStdString();
    auto red = ComVantorel_FerloRule::initWithName(QStringLiteral("Red"));
    red->setCriteria(platform::Array{Value(ruletest::leaf(
        "tags", ComVantorel_FerloOperator(ComVantorel_FerloOperator::contains, ComVantorel_FerloOperator::direct),
        Value(QStringLiteral("Red"))))});
    red->setActions(platform::Array{Value(TestStampAction::make(Value(1)))});
    saveRules({red});
    const auto dialog = openPreview();
    dialog->show();
    ASSERT_TRUE(waitForResults(*dialog));
    EXPECT_EQ(dialog->previewModel()->rowCountTotal(), 2);
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("notes.txt")), Model::rulesColumn), QStringLiteral("Red"));
    EXPECT_EQ(cell(*dialog, file(QStringLiteral("notes (1).txt")), Model::rulesColumn), QString());
    EXPECT_TRUE(dialog->statusBar()->isVisible());
    EXPECT_TRUE(dialog->statusBar()->text().startsWith(QStringLiteral("Results of the saved search")));
    // A screen reader reads the status bar, and every other label, as shown.
    EXPECT_GE(ferlotest::expectLabelsReadAsShown(dialog.get()), 3);
}

// The file column shows each file's colour label and tags beside its name,
// as a screen reader reads them too; Help opens the window's page.
TEST_F(FolderPreviewTest, FilesShowTheirLabelAndTagsAndHelpOpensTheWindowsPage)
{
    makeFixtureFiles();
    platform::Error error;
    ASSERT_TRUE(platform::FileAnnotations::setTags(file(QStringLiteral("notes.txt")), {"Project", "Urgent"}, &error))
        << error.toString().toStdString();
    ASSERT_TRUE(platform::FileAnnotations::setLabel(file(QStringLiteral("notes.txt")), 2, &error))
        << error.toString().toStdString();
    saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Notes"))});
    const auto dialog = openPreview();
    dialog->resize(900, 400);
    dialog->show();
    ASSERT_TRUE(waitForResults(*dialog));
    const QModelIndex notes = dialog->previewModel()->indexForPath(file(QStringLiteral("notes.txt")));
    const QModelIndex plain = dialog->previewModel()->indexForPath(file(QStringLiteral("report.pdf")));
    EXPECT_EQ(notes.data(Model::tagsRole).toStringList(), (QStringList{"Project", "Urgent"}));
    // The stored label number, as the colour table numbers it.
    const int label = int(ComVantorel_FerloFileData::fileDataWithPath(file(QStringLiteral("notes.txt")))->labelColor());
    ASSERT_NE(label, 0);
    EXPECT_EQ(notes.data(Model::labelRole).toInt(), label);
    EXPECT_TRUE(plain.data(Model::tagsRole).toStringList().isEmpty());
    const QString spoken = notes.data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.contains(QStringLiteral("Project, Urgent"))) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(platform::ui::LabelColourTable::name(label))) << spoken.toStdString();

    // The label's dot is drawn in the row, where the name column ends.
    QTreeView& outline = *dialog->outline();
    const QModelIndex shown = qobject_cast<QAbstractProxyModel*>(outline.model())->mapFromSource(notes);
    outline.scrollTo(shown);
    QStyleOptionViewItem option;
    option.initFrom(&outline);
    option.rect = outline.visualRect(shown);
    const QRect marks = ComVantorel_FerloFolderPreviewFileDelegate::marksRect(option, shown);
    ASSERT_FALSE(marks.isEmpty());
    const QImage drawn = outline.viewport()->grab().toImage();
    const QColor dot = platform::ui::LabelColourTable::colour(label);
    bool found = false;
    for (int x = marks.left(); x <= marks.right() && !found; ++x)
        for (int y = marks.top(); y <= marks.bottom() && !found; ++y)
            found = drawn.pixelColor(x, y) == dot;
    EXPECT_TRUE(found) << "the label's colour is drawn beside the name";

    const UrlRecorder recorder({QStringLiteral("https"), QStringLiteral("file")});
    auto* help = dialog->findChild<QPushButton*>(QStringLiteral("help"));
    ASSERT_TRUE(help);
    help->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.front().fragment(), QStringLiteral("RuleStatus"));
}

// Drawing a file's cell asks the model for the file's label and tags once,
// both to make room for its marks and to draw them.
TEST_F(FolderPreviewTest, DrawingAFileReadsItsLabelAndTagsOnce)
{
    CountingModel model;
    auto* file = new QStandardItem(QStringLiteral("notes.txt"));
    file->setData(2, Model::labelRole);
    file->setData(QStringList{QStringLiteral("Project")}, Model::tagsRole);
    model.appendRow(file);
    const QModelIndex cell = model.index(0, Model::fileColumn);
    ComVantorel_FerloFolderPreviewFileDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 24);
    option.fontMetrics = QFontMetrics(QApplication::font());
    QImage canvas(option.rect.size(), QImage::Format_ARGB32);
    QPainter painter(&canvas);
    model.reads.clear();
    delegate.paint(&painter, option, cell);
    EXPECT_EQ(model.reads.value(Model::labelRole), 1);
    EXPECT_EQ(model.reads.value(Model::tagsRole), 1);
}
