// The rule editor sheet as a screen reader and a keyboard user meet it, on
// Qt's X platform under Xvfb: the names, roles and extents AT-SPI gives its
// pop-ups and pattern field, the order real Tab presses (xdotool) walk and
// the name a screen reader hears at each stop, the warning a move into the
// watched folder gets at OK, answered with real clicks, and a rule nested
// deeper than the rows show opened as a preserved row. Pictures of the preserved row and the warning go to
// <build>/screens/editor.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/files/Folder.h"
#include "pane/editor/preview/SheetPreview.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/support/widgets/AccessibilityTree.h"
#include "tests/support/widgets/AccessibleFocusListener.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/RealInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

namespace sheettest {
namespace {

// Set in the environment of the copy that runs under Xvfb, and the switch that splits each test in
// two. Without it a test only starts a copy of this program filtered to its own name and reports
// how that went. With it the same body drives the sheet with real input and reads it through
// AT-SPI, so assertions about the sheet belong after the isChild() branch.
constexpr const char* childVariable = "FERLO_RULE_SHEET_ACCESS_CHILD";
using Group = ComVantorel_FerloCompoundPredicate;
using ferlotest::AccessibleNode;
using ferlotest::RealInput;

// Creates the folder on the way, so a grab can write to the path at once; mkpath succeeds when the
// folder is already there. "preserved-deep" gives editor/rule-sheet-preserved-deep-1x.png under
// the screens folder.
QString screenPath(const QString& name)
{
    QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/editor"));
    return ferlotest::screensFolder() + QStringLiteral("/editor/rule-sheet-") + name + QStringLiteral("-1x.png");
}

// Only the presence of the variable counts: set to an empty value it still marks the copy.
bool isChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

// Runs the named tests of this file in a copy under Xvfb, with AT-SPI on.
void runChild(const QString& filter)
{
    // Has to come before the copy is started, as it prepares the children this process launches.
    ferlotest::AccessibilityTree::enableForChildren();
    const ferlotest::XvfbRun run =
        ferlotest::runThisProgramUnderXvfb(childVariable, filter, QStringLiteral("1920x1200x24"));
    // GTEST_SKIP returns from runChild alone. The tests end there too because they call it as
    // "return runChild(...)", with nothing after it in the parent.
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    // The copy's own output goes into the message; without it a failure in the copy would show
    // here only as false.
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}

// Fixture for both sides of a test. The parent uses nothing of it but the test's name; the copy
// builds its rules here, over folders in a temporary directory, and opens them with openShown().
class RuleSheetAccessXvfbTest : public SheetTest {
protected:
    // Opens `rule` of the folder Inbox and shows the sheet where the X
    // server draws it, active.
    void openShown(const RulePtr& rule)
    {
        QDir().mkpath(inbox());
        // The pane holds its folders; the sheet only refers to them.
        folder = ComVantorel_FerloFolder::folderWithPath(inbox());
        openWithKeyboard(rule, folder);
    }

    QString inbox() const { return QDir::cleanPath(dir.filePath(QStringLiteral("Inbox"))); }

    // A rule whose rows differ in kind: a plain condition, an "any" group of two conditions, a
    // move with a folder pop-up and a rename with a pattern field. The tests spell out texts that
    // follow from it, such as "Name ends with pdf" and "name, extension", so a change here has to
    // be carried over to them.
    RulePtr everyKindOfControl()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("Invoices")));
        return ruleWith(QStringLiteral("Invoices"),
                        {leaf("name", "string ends with", QStringLiteral("pdf")),
                         any({leaf("extension", "string is", QStringLiteral("pdf")),
                              leaf("name", "string contains", QStringLiteral("invoice"))})},
                        {rowstest::makeAction(QStringLiteral("move"),
                                              rowstest::folderAt(dir.filePath(QStringLiteral("Invoices")))),
                         rowstest::makeAction(QStringLiteral("rename"), rowstest::filenameTokens({"name", "extension"}))});
    }

    // The controls a row shows, as Tab should reach them.
    static QList<QWidget*> shownControls(Row* row)
    {
        // The bit test takes in Qt's strong and wheel focus policies, which contain TabFocus, and
        // leaves out click-only widgets. isVisibleTo asks about the row view, so a control counts
        // as shown unless something inside the row hides it.
        QList<QWidget*> controls;
        for (QWidget* widget : row->rowView()->findChildren<QWidget*>())
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(row->rowView()) && widget->isEnabled())
                controls.append(widget);
        return controls;
    }

    // Each test has a directory of its own, deleted with its contents when the fixture goes.
    QTemporaryDir dir;
    ComVantorel_FerloFolder::Ptr folder;
};

// ---- the copy's side

TEST_F(RuleSheetAccessXvfbTest, PopUpsAndThePatternFieldReachAtSpiByTheirNames)
{
    if (!isChild())
        return runChild(QStringLiteral("RuleSheetAccessXvfbTest.PopUpsAndThePatternFieldReachAtSpiByTheirNames"));
    // Started before the sheet opens, so a missing accessibility bus ends the test with the
    // reader's error and not with a sheet that seems to have no names.
    ferlotest::AccessibilityTree reader;
    ASSERT_TRUE(reader.start()) << reader.errorString().toStdString();
    openShown(everyKindOfControl());
    // A snapshot taken once, after the sheet is shown; all checks below read this one tree.
    const std::optional<AccessibleNode> tree = reader.readOwnApplication();
    ASSERT_TRUE(tree) << reader.errorString().toStdString();

    // Every pop-up the sheet names is read by that name, not by its value.
    int named = 0;
    for (QComboBox* popUp : sheet().findChildren<QComboBox*>()) {
        if (!popUp->isVisibleTo(&sheet()) || popUp->accessibleName().isEmpty())
            continue;
        ++named;
        // A matching name is not enough: the node must also be a combo box with a valid extent
        // wider than zero, that is, one with a place on the screen.
        const AccessibleNode* node = tree->find([&](const AccessibleNode& n) {
            return n.roleName == QLatin1String("combo box") && n.name == popUp->accessibleName()
                && n.extents.isValid() && n.extents.width() > 0;
        });
        EXPECT_TRUE(node) << "no combo box on the screen named " << popUp->accessibleName().toStdString();
    }
    // Hidden and unnamed pop-ups are passed over above, so without this floor the loop could
    // succeed having compared nothing.
    EXPECT_GE(named, 6);
    // The name gives the pop-up's part and then its row's summary, which keeps the same pop-up of
    // two rows apart. The list of combo box names is put together only when the check fails.
    for (const char* name : {"How the conditions combine", "Attribute: Name ends with pdf", "Operator: Name ends with pdf"})
        EXPECT_TRUE(tree->find([&](const AccessibleNode& n) { return n.name == QLatin1String(name); }))
            << name << "\n" << [&] {
                   QStringList names;
                   for (const AccessibleNode* n : tree->all())
                       if (n->roleName == QLatin1String("combo box"))
                           names.append(n->name);
                   return names.join(QLatin1Char('\n')).toStdString();
               }();
    // These are the values the pop-ups show at the moment. The role is part of the test, since
    // other nodes, such as list entries, may rightly carry these texts.
    for (const char* value : {"all", "Name", "ends with", "Move"})
        EXPECT_FALSE(tree->find([&](const AccessibleNode& n) {
            return n.roleName == QLatin1String("combo box") && n.name == QLatin1String(value);
        })) << "a pop-up read only as " << value;

    // The rename pattern reads its tokens apart.
    EXPECT_TRUE(tree->find([](const AccessibleNode& n) { return n.description == QLatin1String("name, extension"); }));
    // What the two tokens would read as if they were run together with nothing between them.
    EXPECT_FALSE(tree->find([](const AccessibleNode& n) { return n.description.contains(QLatin1String("nameextension")); }));
}

TEST_F(RuleSheetAccessXvfbTest, TabWalksEachRowAsDrawnAndThePreviewBeforeHelpCancelAndOk)
{
    if (!isChild())
        return runChild(QStringLiteral("RuleSheetAccessXvfbTest.TabWalksEachRowAsDrawnAndThePreviewBeforeHelpCancelAndOk"));
    ferlotest::AccessibilityTree reader;
    ASSERT_TRUE(reader.start()) << reader.errorString().toStdString();
    // Listening has to begin before the first Tab, as announcements are events and cannot be read
    // back later.
    ferlotest::AccessibleFocusListener listener(reader);
    ASSERT_TRUE(listener.start()) << reader.errorString().toStdString();
    openShown(everyKindOfControl());
    RealInput input;
    // A real click gives the walk a known start, which is also where it has to end.
    ASSERT_TRUE(input.click(sheet().nameField()));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::focusWidget() == sheet().nameField(); }));
    QList<QWidget*> walked{sheet().nameField()};
    // The limit ends the walk if the focus circles without coming back to the name field. The
    // focus and the count of announcements are noted before the key goes out, so that only what
    // follows this Tab is held against the control reached.
    for (int step = 0; step < 60; ++step) {
        QWidget* before = QApplication::focusWidget();
        const int heard = listener.heard();
        ASSERT_TRUE(input.key(QStringLiteral("Tab")));
        ferlotest::processEventsUntil([&] { return QApplication::focusWidget() != before; }, 5000);
        QWidget* now = QApplication::focusWidget();
        // As a screen reader hears it: by the name of the control reached.
        ferlotest::expectFocusHeardAs(listener, heard, now,
                                      QStringLiteral("Tab from ") + (before ? ferlotest::describe(before) : QString()));
        // Back at the name field the circle is complete; a null focus widget means the focus has
        // left the program's widgets.
        if (!now || now == sheet().nameField())
            break;
        walked.append(now);
    }
    // Gives the stop at which Tab first reached the widget, or -1 if it never did.
    const auto at = [&](QWidget* widget) { return walked.indexOf(widget); };
    // Each row: its pop-ups and values, then its buttons, as drawn.
    for (Row* row : conditionRows() + actionRows()) {
        SCOPED_TRACE(row->summary().toStdString());
        const QList<QWidget*> controls = shownControls(row);
        const int remove = at(row->rowView()->removeButton());
        const int add = at(row->rowView()->addButton());
        // Asserted first because the order checks below compare with this stop and would mean
        // nothing against -1.
        ASSERT_GE(remove, 0);
        EXPECT_EQ(add, remove + 1);
        for (QWidget* control : controls) {
            // The row's own buttons come at its end and are left out of the "before remove" check.
            // The static_cast is sound only because qobject_cast has just confirmed the type.
            if (qobject_cast<QToolButton*>(control) && row->rowView()->rowButtons().contains(static_cast<QToolButton*>(control)))
                continue;
            // Needed beside the next check: a control never reached has -1, which would pass as
            // "before remove".
            EXPECT_GE(at(control), 0) << control->metaObject()->className();
            EXPECT_LT(at(control), remove) << control->metaObject()->className();
        }
    }
    // The preview after the last action, then Help, Cancel and OK.
    const int preview = at(editor.preview()->previewButton());
    ASSERT_GE(preview, 0);
    EXPECT_GT(preview, at(actionRows().back()->rowView()->addButton()));
    // Exact stops, so nothing may slip in between: with the preview at stop 20, Help is 21, Cancel
    // 22 and OK 23.
    EXPECT_EQ(at(sheet().helpButton()), preview + 1);
    EXPECT_EQ(at(sheet().cancelButton()), preview + 2);
    EXPECT_EQ(at(sheet().okButton()), preview + 3);
}

TEST_F(RuleSheetAccessXvfbTest, AMoveIntoTheWatchedFolderIsQuestionedAndKeptWithRealClicks)
{
    if (!isChild())
        return runChild(QStringLiteral("RuleSheetAccessXvfbTest.AMoveIntoTheWatchedFolderIsQuestionedAndKeptWithRealClicks"));
    editor.setAlertService(nullptr); // the real message boxes
    QDir().mkpath(inbox());
    openShown(ruleWith(QStringLiteral("Into itself"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                       {rowstest::makeAction(QStringLiteral("move"), rowstest::folderAt(inbox()))}));
    RealInput input;
    // The box is made inside the editor, so the test has to look for it among the top-level
    // windows. Hidden ones are skipped, which makes nullptr also mean that the box has been
    // closed.
    const auto openBox = []() -> QMessageBox* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    };
    const auto buttonTitled = [](QMessageBox* box, const QString& title) -> QAbstractButton* {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == title)
                return button;
        return nullptr;
    };
    // The order matters: "Change Destination" leaves the sheet open, so its OK can be clicked
    // again, while "Save Anyway" ends it.
    for (const QString& answer : {QStringLiteral("Change Destination"), QStringLiteral("Save Anyway")}) {
        ASSERT_TRUE(input.click(sheet().okButton()));
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return openBox() != nullptr; }))
            << "handled " << handled << ", sheet " << bool(editor.ruleSheet()) << ", asked "
            << askedTexts().join(QLatin1Char('\n')).toStdString();
        QMessageBox* box = openBox();
        EXPECT_EQ(box->text(), QStringLiteral("Files Would Stay Where They Are"));
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("\"Inbox\", the folder it watches")));
        if (answer == QLatin1String("Change Destination")) {
            EXPECT_TRUE(ferlotest::grabWindowToFile(box, screenPath(QStringLiteral("own-folder-alert"))));
        }
        QAbstractButton* button = buttonTitled(box, answer);
        ASSERT_TRUE(button);
        ASSERT_TRUE(input.click(button));
        // The box has to be gone before the next round, or openBox() could find the old one again.
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return openBox() == nullptr; }));
        settle();
        // Not reset between the rounds: still 0 after the first answer, 1 after the second.
        EXPECT_EQ(handled, answer == QLatin1String("Save Anyway") ? 1 : 0);
        if (handled == 0) {
            ASSERT_TRUE(editor.ruleSheet());
        }
    }
}

TEST_F(RuleSheetAccessXvfbTest, ARuleNestedDeeperThanTheRowsShowOpensWithAPreservedRow)
{
    if (!isChild())
        return runChild(QStringLiteral("RuleSheetAccessXvfbTest.ARuleNestedDeeperThanTheRowsShowOpensWithAPreservedRow"));
    // Five groups are wrapped around the "deep" leaf: levels 0, 2 and 4 make "all", levels 1 and 3
    // "any", so the outermost is an "all". Each level adds an extension leaf beside the group it
    // encloses.
    platform::PredicatePtr nested = leaf("name", "string contains", QStringLiteral("deep"));
    for (int level = 0; level < 5; ++level)
        nested = (level % 2 ? any : all)({nested, leaf("extension", "string is", QStringLiteral("pdf"))}, Group::file);
    const RulePtr rule = stored(ruleWith(QStringLiteral("Five deep"), {nested}, {actionNamed(QStringLiteral("color"), 2)}));
    // Taken before the sheet opens, so a change made to the rule's own predicate while it is shown
    // would be noticed.
    const QByteArray conditions = archived(platform::Value(rule->criteria()));
    openShown(rule);
    sheet().fitToContent();
    EXPECT_TRUE(ferlotest::grabWindowToFile(&sheet(), screenPath(QStringLiteral("preserved-deep"))));
    RealInput input;
    ASSERT_TRUE(input.click(sheet().okButton()));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return handled == 1; }));
    // No row was touched, so the conditions must come back byte for byte, the preserved part
    // included. Compared inside EXPECT_TRUE, the bytes are not printed on a failure.
    EXPECT_TRUE(archived(platform::Value(finished->criteria())) == conditions);
}

} // namespace
} // namespace sheettest
