// A new user's trial on an X server (Xvfb), with nothing but the keys and
// clicks xdotool sends: on a Downloads folder that an earlier session left
// with one rule nested five groups deep, the user makes three rules in the
// rule editor, "Kind is PDF → Move to folder", a rename whose date prefix is
// clicked into the pattern at the caret, and a tag typed at a human pace,
// then opens the deep rule and presses OK. The real helper and worker file
// what arrives; each outcome is read back from the files, their tags, the
// rules file, and from what a screen reader hears (AT-SPI). Pictures of each
// step go to <build>/screens/newuser.

#include "tests/endtoend/NewUserTrialDriver.h"

#include <QStandardPaths>

namespace endtoend {
namespace {

constexpr const char* childVariable = "FERLO_NEW_USER_XVFB_CHILD";

using ferlotest::AccessibleNode;
using ferlotest::RealInput;

class NewUserXvfbTrialTest : public NewUserTrialDriver {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet(childVariable))
            NewUserTrialDriver::SetUp();
    }
    void TearDown() override
    {
        if (qEnvironmentVariableIsSet(childVariable))
            NewUserTrialDriver::TearDown();
    }

    void makePdfRule();
    void makeDatedRenameRule();
    void makeTagRule();
    void openAndOkTheDeepRule();
    void runTrial();

    QString papers() const { return home(QStringLiteral("Documents/Papers")); }
};

// Kind is PDF → Move to folder "Papers", picked with "Other…".
void NewUserXvfbTrialTest::makePdfRule()
{
    ASSERT_NO_FATAL_FAILURE(openNewRule(QStringLiteral("Move PDFs")));
    ASSERT_NO_FATAL_FAILURE(choose([&] { return conditionContent(0)->attributePopUp(); }, QStringLiteral("Kind")));
    ASSERT_TRUE(RealInput::waitFor([&] { return conditionContent(0)->valueArea()->kindPopUp()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(choose([&] { return conditionContent(0)->valueArea()->kindPopUp(); }, QStringLiteral("PDF")));
    const QString startedIn = chooseOtherFolder([&] { return actionContent(0)->valueArea()->folderPopUp(); }, papers());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(startedIn == downloads() || startedIn == home()) << "the folder panel opened in " << startedIn.toStdString();
    EXPECT_EQ(actionContent(0)->kindPopUp()->currentText(), QStringLiteral("Move"));

    // What a screen reader hears of the rows: each pop-up by what it sets, with the row's words.
    const std::optional<AccessibleNode> tree = readTree();
    ASSERT_TRUE(tree);
    expectPopUpsHeard(*tree);
    EXPECT_TRUE(findNode(*tree, [](const AccessibleNode& n) {
        return n.roleName == QLatin1String("combo box") && n.name.startsWith(QLatin1String("Attribute: "))
            && n.name.contains(QLatin1String("Kind is PDF"));
    })) << comboNames(*tree).toStdString();
    EXPECT_TRUE(findNode(*tree, [](const AccessibleNode& n) {
        return n.roleName == QLatin1String("combo box") && n.name.startsWith(QLatin1String("Action: Move"))
            && n.name.contains(QLatin1String("Papers"));
    })) << comboNames(*tree).toStdString();
    shoot(sheet(), QStringLiteral("01-pdf-rule"));
    ASSERT_NO_FATAL_FAILURE(pressOk());
}

// Name starts with "notes" → Rename to: date added (clicked in at the start), name, extension.
void NewUserXvfbTrialTest::makeDatedRenameRule()
{
    ASSERT_NO_FATAL_FAILURE(openNewRule(QStringLiteral("Date my notes")));
    ASSERT_NO_FATAL_FAILURE(chooseStartsWith(QStringLiteral("notes")));
    ASSERT_NO_FATAL_FAILURE(choose([&] { return actionContent(0)->kindPopUp(); }, QStringLiteral("Rename")));
    ASSERT_TRUE(RealInput::waitFor([&] { return actionContent(0)->valueArea()->patternField() != nullptr; }));

    ComVantorel_FerloTokenField* field = actionContent(0)->valueArea()->patternField();
    ASSERT_TRUE(RealInput::click(field));
    ComVantorel_FerloFilenamePatternEditorController* editor = nullptr;
    ASSERT_TRUE(RealInput::waitFor([&] {
        editor = actionContent(0)->valueArea()->patternEditor();
        return editor && editor->isOpen() && editor->editField()->hasFocus();
    })) << "the pattern editor did not open with the keyboard";
    ComVantorel_FerloTokenField* edit = editor->editField();
    ASSERT_EQ(describePattern(edit->elements()), QStringLiteral("<name><extension>"));
    ASSERT_TRUE(RealInput::key(QStringLiteral("Home")));
    ASSERT_TRUE(RealInput::waitFor([&] { return edit->textCursor().position() == 0; }));
    ComVantorel_FerloTokenField* dateAdded = paletteToken(*editor, QStringLiteral("date added"));
    ASSERT_TRUE(dateAdded);
    ASSERT_TRUE(RealInput::click(dateAdded));
    ASSERT_TRUE(RealInput::waitFor([&] { return edit->elements().count() == 3; }));
    EXPECT_EQ(describePattern(edit->elements()), QStringLiteral("<dateAdded><name><extension>"));
    shoot(sheet(), QStringLiteral("02-rename-palette"));
    ASSERT_TRUE(RealInput::click(editor->doneButton()));
    ASSERT_TRUE(RealInput::waitFor([&] { return !editor->isOpen(); }));

    // The row's pattern field reads its tokens apart.
    const std::optional<AccessibleNode> tree = readTree();
    ASSERT_TRUE(tree);
    expectPopUpsHeard(*tree);
    EXPECT_TRUE(findNode(*tree, [](const AccessibleNode& n) {
        return n.description == QLatin1String("date added, name, extension");
    })) << descriptions(*tree).toStdString();
    shoot(sheet(), QStringLiteral("03-rename-rule"));
    ASSERT_NO_FATAL_FAILURE(pressOk());
}

// Name starts with "work" → Add Tags "Work", typed at 120 ms a key and ended with Return.
void NewUserXvfbTrialTest::makeTagRule()
{
    ASSERT_NO_FATAL_FAILURE(openNewRule(QStringLiteral("Tag work")));
    ASSERT_NO_FATAL_FAILURE(chooseStartsWith(QStringLiteral("work")));
    ASSERT_NO_FATAL_FAILURE(choose([&] { return actionContent(0)->kindPopUp(); }, QStringLiteral("Add Tags")));
    ASSERT_TRUE(RealInput::waitFor([&] { return actionContent(0)->valueArea()->tagField() != nullptr; }));
    ComVantorel_FerloRowTagField* tags = actionContent(0)->valueArea()->tagField();
    ASSERT_TRUE(RealInput::click(tags));
    ASSERT_TRUE(RealInput::waitFor([&] { return tags->hasFocus(); }));
    ASSERT_TRUE(RealInput::type(QStringLiteral("Work"), 120));
    ASSERT_TRUE(RealInput::waitFor([&] { return tags->displayText().contains(QLatin1Char('k')); }));
    EXPECT_EQ(tags->tagNames(), QStringList{QStringLiteral("Work")});
    shoot(sheet(), QStringLiteral("04-tag-typed"));
    ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
    ASSERT_TRUE(RealInput::waitFor([&] { return tags->typedText().isEmpty(); }));
    ASSERT_TRUE(rules().ruleSheet()) << "Return in the tag field pressed OK";
    EXPECT_EQ(tags->tagNames(), QStringList{QStringLiteral("Work")});

    const std::optional<AccessibleNode> tree = readTree();
    ASSERT_TRUE(tree);
    expectPopUpsHeard(*tree);
    EXPECT_TRUE(findNode(*tree, [](const AccessibleNode& n) { return n.description == QLatin1String("Work"); }))
        << descriptions(*tree).toStdString();
    shoot(sheet(), QStringLiteral("05-tag-rule"));
    ASSERT_NO_FATAL_FAILURE(pressOk());
}

// The earlier session's rule, five groups deep: it opens as a preserved
// row, and OK leaves it as the rules file holds it.
void NewUserXvfbTrialTest::openAndOkTheDeepRule()
{
    ASSERT_NO_FATAL_FAILURE(selectRuleRow(deepRuleName));
    ASSERT_TRUE(RealInput::click(tab().editRuleButton()));
    ASSERT_TRUE(RealInput::waitFor([&] { return rules().ruleSheet() && sheet()->isVisible(); }));
    ASSERT_TRUE(RealInput::focusWindow(sheet()));
    shoot(sheet(), QStringLiteral("06-preserved-deep-rule"));

    // Its options say why it is kept as stored, to the eye and to a screen reader.
    QToolButton* options = nullptr;
    for (QToolButton* button : sheet()->findChildren<QToolButton*>())
        if (button->isVisible() && button->accessibleName().startsWith(QLatin1String("Condition options: (name")))
            options = button;
    ASSERT_TRUE(options) << "the preserved row has no options button";
    ASSERT_TRUE(RealInput::click(options));
    QPointer<QWidget> why;
    ASSERT_TRUE(RealInput::waitFor([&] {
        for (QWidget* widget : sheet()->findChildren<QWidget*>())
            if (widget->isVisible() && widget->accessibleName() == QLatin1String("Why this condition is kept as stored"))
                why = widget;
        return !why.isNull();
    }));
    const QString reason = QStringLiteral("Groups nested this deep cannot be shown here");
    const std::optional<AccessibleNode> tree = readTree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(findNode(*tree, [&](const AccessibleNode& n) {
        return n.name == why->accessibleName() && (n.description + n.name).contains(reason);
    })) << descriptions(*tree).toStdString();
    shoot(sheet(), QStringLiteral("07-preserved-deep-rule-why"));
    ASSERT_TRUE(RealInput::key(QStringLiteral("Escape")));
    ASSERT_TRUE(RealInput::waitFor([&] { return !why || !why->isVisible(); }));
    ASSERT_TRUE(rules().ruleSheet()) << "Escape in the options closed the sheet";
    ASSERT_NO_FATAL_FAILURE(pressOk());
}

void NewUserXvfbTrialTest::runTrial()
{
    ASSERT_TRUE(QDir().mkpath(downloads()) && QDir().mkpath(papers()));
    ASSERT_TRUE(startReader());
    ASSERT_NO_FATAL_FAILURE(leaveEarlierSession(papers()));
    startHelper();
    ASSERT_NO_FATAL_FAILURE(openWindowForInput());
    ASSERT_EQ(ruleNames(), QStringList{deepRuleName});
    shoot(window(), QStringLiteral("00-window"));

    ASSERT_NO_FATAL_FAILURE(makePdfRule());
    ASSERT_NO_FATAL_FAILURE(makeDatedRenameRule());
    ASSERT_NO_FATAL_FAILURE(makeTagRule());
    const QStringList made{deepRuleName, QStringLiteral("Move PDFs"), QStringLiteral("Date my notes"),
                           QStringLiteral("Tag work")};
    ASSERT_TRUE(RealInput::waitFor([&] { return ruleNames() == made; })) << ruleNames().join(u',').toStdString();
    {
        // The rule list as a screen reader reads it, every rule by its name.
        const std::optional<AccessibleNode> tree = readTree();
        ASSERT_TRUE(tree);
        for (const QString& name : made)
            EXPECT_TRUE(findNode(*tree, [&](const AccessibleNode& n) { return n.name == name; })) << name.toStdString();
    }
    shoot(window(), QStringLiteral("08-rule-list"));

    // The worker runs what the window saved: files dropped into Downloads.
    ASSERT_TRUE(waitUntil([&] { return savedRuleNames() == made && isDeployed(); }))
        << savedRuleNames().join(u',').toStdString();
    ASSERT_TRUE(writeFile(downloads() + QStringLiteral("/report.pdf"), "%PDF-1.4\n"));
    ASSERT_TRUE(writeFile(downloads() + QStringLiteral("/readme.txt"), "Read me\n"));
    ASSERT_TRUE(writeFile(downloads() + QStringLiteral("/notes.txt"), "Buy milk\n"));
    ASSERT_TRUE(writeFile(downloads() + QStringLiteral("/work-plan.odt"), "plan\n"));

    ASSERT_TRUE(waitUntil([&] { return entries(papers()) == QStringList{QStringLiteral("report.pdf")}; }))
        << entries(downloads()).join(u' ').toStdString();
    QString renamed;
    ASSERT_TRUE(waitUntil([&] {
        renamed = datedNotes();
        return !renamed.isEmpty();
    })) << entries(downloads()).join(u' ').toStdString();
    ASSERT_TRUE(waitUntil([&] { return tagsOf(downloads() + QStringLiteral("/work-plan.odt")) == "Work"; }))
        << tagsOf(downloads() + QStringLiteral("/work-plan.odt")).toStdString();
    EXPECT_EQ(entries(downloads()), (QStringList{renamed, QStringLiteral("readme.txt"), QStringLiteral("work-plan.odt")}));
    EXPECT_EQ(readFile(downloads() + QLatin1Char('/') + renamed), "Buy milk\n");
    EXPECT_EQ(readFile(papers() + QStringLiteral("/report.pdf")), "%PDF-1.4\n");

    ASSERT_NO_FATAL_FAILURE(openAndOkTheDeepRule());
    closeWindow();
    EXPECT_EQ(savedRuleNames(), made);
    EXPECT_EQ(deepRuleBytesInFile(), deepRuleBytes()) << "the deep rule changed in the rules file";
}

TEST_F(NewUserXvfbTrialTest, RulesMadeWithRealClicksAndTypingFileWhatArrivesAndKeepADeepRule)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return runTrial();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ferlotest::AccessibilityTree::enableForChildren();
    const ferlotest::XvfbRun run = ferlotest::runThisProgramUnderXvfb(
        childVariable, QStringLiteral("NewUserXvfbTrialTest.*"), QStringLiteral("1920x1200x24"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}

} // namespace
} // namespace endtoend
