// The settings window as a screen reader reads it, on Qt's X platform under
// Xvfb with AT-SPI: the run state says whether Ferlo runs, and follows it;
// every label on every tab is read as what it shows, not by a name put over
// its text.

#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/InfoTab.h"
#include "tests/support/widgets/AccessibilityTree.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using ferlotest::AccessibleNode;
using ferlotest::RealInput;

// Tells the two runs of a test apart: where this environment variable is missing, the test first
// switches accessibility on for child processes.
constexpr const char* childVariable = "FERLO_SETTINGS_ACCESS_CHILD";

// The words a label shows: its text without markup and mnemonics.
QString shownText(const QLabel& label)
{
    QString text = label.text();
    // Automatic format is settled by the content, so plain text is not put through the HTML
    // parser, which would fold its spaces and line breaks.
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    // Drops each ampersand not followed by another: "&Open" becomes "Open", and "A && B" becomes
    // "A & B", as the first of the pair stays and the second goes.
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// The test bodies are methods, so that the function handed to runWithRealInput can reach the
// fixture through this.
class SettingsAccessXvfbTest : public PaneFixture {
protected:
    // The settings window shown on the screen, on `tab`.
    QWidget* showOn(Pref& pref, const QString& tab)
    {
        QWidget* view = pref.mainView();
        // These are EXPECTs because an ASSERT can only be used in a function that returns nothing.
        EXPECT_TRUE(pref.selectTabWithIdentifier(tab));
        view->resize(760, 560);
        view->move(20, 20);
        view->show();
        EXPECT_TRUE(RealInput::focusWindow(view));
        // Waits for the page itself to be current, so that a tree read afterwards does not
        // describe the tab before it.
        EXPECT_TRUE(RealInput::waitFor([&] { return pref.tabView()->currentWidget()->objectName() == tab; }));
        return view;
    }

    // Takes a new snapshot of this application's accessible tree. It is empty on failure, which
    // has then already failed the test, but callers must still check before using it.
    std::optional<AccessibleNode> read()
    {
        std::optional<AccessibleNode> tree = reader_.readOwnApplication();
        EXPECT_TRUE(tree) << reader_.errorString().toStdString();
        return tree;
    }

    // Finds a label whose name is exactly the text, or returns null. The result points into the
    // tree, so it must not be used after that tree is replaced or destroyed.
    static const AccessibleNode* labelReading(const AccessibleNode& tree, const QString& text)
    {
        return tree.find([&](const AccessibleNode& node) {
            return node.roleName == QLatin1String("label") && node.name == text;
        });
    }

    void runStateIsRead();
    void labelsAreReadAsShown();

    // Has to be started by each test body before its first read.
    ferlotest::AccessibilityTree reader_;
};

void SettingsAccessXvfbTest::runStateIsRead()
{
    ASSERT_TRUE(reader_.start()) << reader_.errorString().toStdString();
    FakeHelper& helper = startHelper();
    Pref& pref = makePref();
    showOn(pref, Pref::infoTabIdentifier);
    ComVantorel_FerloInfoTab& info = *pref.infoTab();
    info.initializeRunStatusUI();
    ASSERT_TRUE(processUntil([&] { return info.runStateText() == QLatin1String("Ferlo is running"); }));
    std::optional<AccessibleNode> tree = read();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(labelReading(*tree, QStringLiteral("Ferlo is running")));

    // Stopped from the tab: the reader hears the new state.
    info.runButton()->click();
    ASSERT_TRUE(processUntil([&] { return info.runStateText() == QLatin1String("Ferlo is stopped"); }));
    // The text alone could change without the helper being told, so the helper's own state is
    // checked as well.
    EXPECT_FALSE(helper.running);
    // The earlier snapshot does not follow the window, so the new state needs a new read.
    tree = read();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(labelReading(*tree, QStringLiteral("Ferlo is stopped")));
    // The old text must be gone too, or a reader would find both states.
    EXPECT_FALSE(labelReading(*tree, QStringLiteral("Ferlo is running")));
}

void SettingsAccessXvfbTest::labelsAreReadAsShown()
{
    ASSERT_TRUE(reader_.start()) << reader_.errorString().toStdString();
    startHelper();
    Pref& pref = makePref();
    int labels = 0;
    for (const QString& tab : {Pref::foldersTabIdentifier, Pref::trashTabIdentifier, Pref::infoTabIdentifier}) {
        QWidget* view = showOn(pref, tab);
        pref.infoTab()->initializeRunStatusUI();
        processUntil([&] { return pref.infoTab()->runButton()->isEnabled(); });
        const std::optional<AccessibleNode> tree = read();
        ASSERT_TRUE(tree);
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            const QString text = shownText(*label).trimmed();
            // The search also returns labels on the pages of the other tabs. Those are not visible
            // now and have no place on the screen to compare.
            if (!label->isVisible() || text.isEmpty())
                continue;
            ++labels;
            const QRect drawn = RealInput::screenRect(label);
            // Matched by place, not by name: a label read under a wrong name is still found, and
            // the comparison below can then show both texts.
            const AccessibleNode* node = tree->find([&](const AccessibleNode& n) {
                return n.roleName == QLatin1String("label") && n.extents == drawn;
            });
            // A label without a node ends the check here, while a wrong name below is only noted,
            // so that one run lists several of them.
            ASSERT_TRUE(node) << tab.toStdString() << ": no label on the screen where \"" << text.toStdString()
                              << "\" is drawn";
            EXPECT_EQ(node->name.trimmed().toStdString(), text.toStdString())
                << tab.toStdString() << ": a label read by another name than it shows";
        }
    }
    // Guards against passing without a comparison, which would happen if every label were skipped
    // as hidden or empty.
    EXPECT_GE(labels, 5);
}

TEST_F(SettingsAccessXvfbTest, TheRunStateIsReadAsShownAndFollowsTheHelper)
{
    // Must come before the child is started, since it prepares what children will inherit.
    if (!qEnvironmentVariableIsSet(childVariable))
        ferlotest::AccessibilityTree::enableForChildren();
    // The last argument repeats the suite and test name, so renaming the test means changing this
    // string too.
    ferlotest::runWithRealInput(childVariable, [this] { runStateIsRead(); },
                                QStringLiteral("SettingsAccessXvfbTest.TheRunStateIsReadAsShownAndFollowsTheHelper"));
}

TEST_F(SettingsAccessXvfbTest, EveryLabelOfEveryTabIsReadAsItShows)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        ferlotest::AccessibilityTree::enableForChildren();
    // Uses the same variable as the test above; the name in the string tells the two apart.
    ferlotest::runWithRealInput(childVariable, [this] { labelsAreReadAsShown(); },
                                QStringLiteral("SettingsAccessXvfbTest.EveryLabelOfEveryTabIsReadAsItShows"));
}

} // namespace
} // namespace panetest
