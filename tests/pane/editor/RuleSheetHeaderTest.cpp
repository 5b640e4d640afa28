// The rule editor sheet's header and help (offscreen): the folder shows
// with its icon, the Help button opens the sheet's page (on the web, as no
// help book ships), and a rule opened with a note points at the note button
// in a help popover the user can suppress.

#include "model/filesui/HelpBook.h"
#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/support/widgets/UrlRecorder.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

namespace sheettest {
namespace {

// Covers what the sheet shows outside its rows. Each test builds a rule, opens it with the
// fixture's open() and reads the result through sheet(). Effects that would go beyond the sheet, a
// page being opened and a help popover, land in lists the test can inspect, so those recorders
// must be in place before the step that triggers them.
class RuleSheetHeaderTest : public SheetTest {};

TEST_F(RuleSheetHeaderTest, TheFolderShowsWithItsIcon)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto folder = ComVantorel_FerloFolder::folderWithPath(root.path());
    ASSERT_TRUE(folder);
    open(ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                  {actionNamed(QStringLiteral("color"), 2)}),
         folder);
    EXPECT_EQ(sheet().folderLabel()->text(), folder->displayName());
    ASSERT_TRUE(sheet().folderIcon());
    EXPECT_FALSE(sheet().folderIcon()->pixmap().isNull());
    EXPECT_EQ(sheet().folderIcon()->toolTip(), folder->displayPath());
}

TEST_F(RuleSheetHeaderTest, TheHelpButtonOpensTheSheetsPage)
{
    // Both schemes are recorded, so a page opened from either a web or a local address counts
    // towards the single opening expected below.
    const UrlRecorder recorder({QStringLiteral("https"), QStringLiteral("file")});
    open(ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                  {actionNamed(QStringLiteral("color"), 2)}));
    sheet().helpButton()->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    // Only the fragment is compared, so the page may move to another host or path without breaking
    // this test.
    EXPECT_EQ(recorder.opened.front().fragment(), QStringLiteral("RuleRef"));
}

TEST_F(RuleSheetHeaderTest, ARuleWithANotePointsAtTheNoteButton)
{
    struct Shown {
        QString text;
        QWidget* view;
        int edge;
        QString key;
    };
    QList<Shown> shown;
    // Installed before the first opening, so the same list witnesses both the silent case and the
    // one with a note.
    editor.setHelpTextShower([&shown](const QString& text, QWidget* view, int edge, const QString& key) {
        shown.append({text, view, edge, key});
    });
    const RulePtr plain = ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                                   {actionNamed(QStringLiteral("color"), 2)});
    open(plain);
    EXPECT_TRUE(shown.isEmpty()) << "no note, nothing to point at";
    // The first sheet is closed and its pending events run before the editor is used again. As the
    // list was still empty here, the one entry found later can only come from the second rule.
    editor.cancelRuleSheet();
    settle();

    RulePtr noted = ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                             {actionNamed(QStringLiteral("color"), 2)});
    noted->setNote(QStringLiteral("Keeps the desktop tidy."));
    open(noted);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().view, sheet().noteButton());
    EXPECT_EQ(shown.front().edge, 3);
    EXPECT_EQ(shown.front().key, QStringLiteral("SuppressRuleNoteButtonHelp"));
    EXPECT_TRUE(shown.front().text.startsWith(QStringLiteral("Looks like this rule has a note attached.\n\n")));
}

} // namespace
} // namespace sheettest
