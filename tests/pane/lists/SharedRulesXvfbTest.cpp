// Two folders sharing one rules file in a synced folder, tried as a new user
// would on an X server (Xvfb, keys and clicks from xdotool): while the user
// renames a rule, a second "machine" (a shell script) puts its version of
// the file in place; the window asks, and keeps what the user chose. Then
// the other machine changes one rule while nothing is edited here, which is
// taken in without a question, and the user renames another: a restart
// shows the rules with both changes. A link put at the shared path is
// reported and never written through. Every alert and the restarted window
// are saved as pictures in screens/sync/.

#include "tests/pane/lists/RuleSyncFixture.h"

#include "platform/ui/MessageBoxAlertService.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// Set in the copy of this program that runs on the X server.
constexpr const char* childVariable = "FERLO_SHARED_RULES_XVFB_CHILD";
const QStringList shots{QStringLiteral("conflict-alert"), QStringLiteral("after-restart"),
                        QStringLiteral("link-alert")};

QString shotPath(const QString& name)
{
    return ferlotest::screensFolder() + QStringLiteral("/sync/") + name + QStringLiteral(".png");
}

QMessageBox* openAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

QAbstractButton* buttonOf(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class SharedRulesXvfbTest : public RuleSyncInChild {
protected:
    SharedRulesXvfbTest() : RuleSyncInChild(childVariable) {}

    QWidget* showWindow()
    {
        QWidget* window = pref->mainView();
        window->setWindowTitle(QStringLiteral("Ferlo"));
        window->setGeometry(0, 0, 820, 520);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(ferlotest::processEventsUntil([&] { return window->isVisible(); }));
        QApplication::processEvents();
        return window;
    }

    // The rule list row of the current folder on the screen.
    QPoint ruleRow(int row) const
    {
        QListView* view = lists->tab().ruleView();
        return ferlotest::RealInput::screenPoint(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
    }

    // The user renames the rule at `row`: a click, F2, the new name typed.
    // `meanwhile` runs before Return ends the rename.
    void renameByKeyboard(int row, const QString& name, const std::function<void()>& meanwhile)
    {
        QWidget* window = pref->mainView();
        ASSERT_TRUE(ferlotest::RealInput::click(ruleRow(row)));
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                             QString::number(window->winId())}));
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("F2")}));
        ASSERT_TRUE(ferlotest::processEventsUntil(
            [&] { return lists->tab().ruleView()->indexWidget(lists->tab().ruleView()->currentIndex()); }, 20000))
            << "the rename did not open";
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), name}));
        meanwhile();
        ASSERT_TRUE(ferlotest::RealInput::run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")}));
    }

    // The other machine: a script that puts `staged` in place of the shared file.
    void scriptReplacesSharedFileWith(const QString& staged)
    {
        runTool(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("cp \"$1\" \"$2.part\" && mv \"$2.part\" \"$2\""),
                 QStringLiteral("other-machine"), staged, shared});
    }

    QString stage(const QStringList& names)
    {
        const QString path = work + QStringLiteral("/other-machine/Shared.ferlorules");
        EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/other-machine")));
        EXPECT_TRUE(writeFile(path, otherMachinesFile(names)));
        return path;
    }

    // The shared file as the other machine has it after renaming its rule `from` to `to`.
    QString stageRenamed(const QString& from, const QString& to)
    {
        platform::Error error;
        const auto theirs = Set::readRuleSetFromFile(shared, nullptr, &error);
        EXPECT_TRUE(theirs) << error.toString().toStdString();
        if (!theirs)
            return QString();
        for (const auto& rule : theirs->ruleList())
            if (rule->name() == from)
                rule->setName(to);
        theirs->setLastModificationTime(platform::Clock::currentDate().addingTimeInterval(60));
        const QString path = work + QStringLiteral("/other-machine/Shared.ferlorules");
        EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/other-machine")));
        EXPECT_TRUE(writeFile(path, ComVantorel_FerloRulesFile::fileData(*theirs, nullptr)));
        return path;
    }

    QStringList shownRules() const
    {
        QStringList shown;
        for (const auto& rule : lists->tab().rules().currentRules())
            shown << rule->name();
        return shown;
    }

    void runTrial();
};

void SharedRulesXvfbTest::runTrial()
{
    // Real alerts, and the settle time a desktop gets (short, so the trial is quick).
    platform::ui::MessageBoxAlertService boxes;
    lists->setAlertService(boxes);
    sync->watcher().setSettleInterval(600);
    lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Receipts"), QStringLiteral("r")), inbox);
    pref->syncSettings();
    lists->tab().folders().setCurrentFolder(listed(desk));
    lists->tab().folders().setCurrentFolder(listed(inbox));
    QWidget* window = showWindow();
    ASSERT_EQ(shownRules(), (QStringList{"Bills", "Receipts"}));

    // 1. The other machine adds a rule while the user renames one: the window asks.
    const QString theirs = stage({QStringLiteral("Bills"), QStringLiteral("Receipts"), QStringLiteral("Office scans")});
    renameByKeyboard(0, QStringLiteral("Paid bills"), [&] { scriptReplacesSharedFileWith(theirs); });
    ASSERT_TRUE(ferlotest::processEventsUntil([] { return openAlert() != nullptr; }, 60000)) << "no question came";
    QMessageBox* conflict = openAlert();
    EXPECT_TRUE((conflict->text() + conflict->informativeText()).contains(Sync::conflictText()));
    ASSERT_TRUE(ferlotest::grabWindowToFile(conflict, shotPath(shots[0])));
    QAbstractButton* keep = buttonOf(conflict, Sync::keepLocalButton());
    ASSERT_TRUE(keep);
    ASSERT_TRUE(ferlotest::RealInput::click(keep));
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return namesInFile(shared) == QStringList{"Paid bills", "Receipts"}; }, 60000))
        << "the kept rules: " << namesInFile(shared).join(',').toStdString();
    EXPECT_EQ(shownRules(), (QStringList{"Paid bills", "Receipts"}));

    // 2. The other machine changes one rule while nothing is edited here: it
    // is taken in without a question. Then the user renames another rule.
    scriptReplacesSharedFileWith(stageRenamed(QStringLiteral("Receipts"), QStringLiteral("Receipts 2026")));
    const QStringList theirChange{QStringLiteral("Paid bills"), QStringLiteral("Receipts 2026")};
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return shownRules() == theirChange || openAlert(); }, 60000))
        << "the change was not taken in: " << shownRules().join(',').toStdString();
    ASSERT_EQ(openAlert(), nullptr) << "asked: " << openAlert()->text().toStdString();
    const QStringList bothChanges{QStringLiteral("Paid bills in 2026"), QStringLiteral("Receipts 2026")};
    renameByKeyboard(0, bothChanges[0], [] {});
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return namesInFile(shared) == bothChanges; }, 60000))
        << "the shared file: " << namesInFile(shared).join(',').toStdString() << "; shown: "
        << shownRules().join(',').toStdString() << "; own copy: " << namesInFile(ownCopy(inbox)).join(',').toStdString();
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(shownRules(), bothChanges);

    // 3. A restart shows what the user chose, with both later changes.
    window->hide();
    QApplication::processEvents();
    lists = nullptr;
    pref.reset();
    Set::deleteAllRules();
    pref = std::make_unique<ComVantorel_FerloPref>();
    lists = ComVantorel_FerloPaneFolderLists::install(*pref);
    lists->setAlertService(boxes);
    sync = &lists->ruleSync();
    lists->tab().folders().setCurrentFolder(listed(desk));
    window = showWindow();
    EXPECT_EQ(shownRules(), bothChanges) << "the other folder of the file, after a restart";
    EXPECT_EQ(namesInFile(shared), bothChanges);
    EXPECT_EQ(namesInFile(ownCopy(inbox)), bothChanges) << "the edited folder's own copy";
    ASSERT_TRUE(ferlotest::grabWindowToFile(window, shotPath(shots[1])));

    // 4. A link put at the shared path is reported with its reason, and never written through.
    const QString victim = home + QStringLiteral("/.bashrc");
    ASSERT_TRUE(writeFile(victim, "export PATH=/usr/bin\n"));
    runTool(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("ln -s \"$1\" \"$2.l\" && mv \"$2.l\" \"$2\""),
                                     QStringLiteral("other-machine"), victim, shared});
    ASSERT_TRUE(ferlotest::processEventsUntil([] { return openAlert() != nullptr; }, 60000)) << "no alert came";
    QMessageBox* failure = openAlert();
    EXPECT_TRUE((failure->text() + failure->informativeText()).contains(QStringLiteral("link")))
        << failure->informativeText().toStdString();
    ASSERT_TRUE(ferlotest::grabWindowToFile(failure, shotPath(shots[2])));
    QAbstractButton* ok = failure->buttons().value(0);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ferlotest::RealInput::click(ok));
    ASSERT_TRUE(ferlotest::processEventsUntil([] { return openAlert() == nullptr; }, 60000));
    pref->syncSettings();
    EXPECT_EQ(readAll(victim), "export PATH=/usr/bin\n");
    window->hide();
}

TEST_F(SharedRulesXvfbTest, TwoFoldersShareAFileWhileAnotherMachineWritesItAndTheUserEdits)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return runTrial();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/sync"));
    for (const QString& name : shots)
        QFile::remove(shotPath(name));
    const ferlotest::XvfbRun run = ferlotest::runThisProgramUnderXvfb(
        childVariable,
        QStringLiteral("SharedRulesXvfbTest.TwoFoldersShareAFileWhileAnotherMachineWritesItAndTheUserEdits"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(run.succeeded) << run.output.toStdString();
    for (const QString& name : shots)
        EXPECT_FALSE(QImage(shotPath(name)).isNull()) << name.toStdString();
}
