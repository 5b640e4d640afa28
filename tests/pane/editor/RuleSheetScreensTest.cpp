// Pictures of the rule editor sheet for people to look at: empty, with a
// realistic rule (light and dark, scale 1 and 2), with its note open, with
// the move row's options open, and with a rule taller than the screen. The program draws them in a copy of
// itself under Xvfb, into <build>/screens/editor.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/files/Folder.h"
#include "pane/editor/RuleNoteEditor.h"
#include "platform/ui/Popover.h"
#include "tests/support/widgets/ScreenPalettes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStyle>

namespace sheettest {
namespace {

constexpr const char* childVariable = "FERLO_RULE_SHEET_SCREENS_CHILD";
using Group = ComVantorel_FerloCompoundPredicate;

QString screensFolder()
{
    return ferlotest::screensFolder() + QStringLiteral("/editor");
}

QString screenPath(const QString& name, const QString& scale)
{
    return screensFolder() + QStringLiteral("/rule-sheet-") + name + QStringLiteral("-") + scale
         + QStringLiteral("x.png");
}

// A destination that exists, at the same place in every run.
platform::Value invoicesFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/ferlo-screens/Invoices");
    QDir().mkpath(path);
    return platform::Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(path)));
}

RulePtr realisticRule()
{
    const platform::PredicatePtr script = ferloPredicateWithAttribute(
        platform::Value(QStringLiteral("appleScript")),
        ComVantorel_FerloOperator(ComVantorel_FerloOperator::customSelector, 0, QStringLiteral("passesAppleScript:")),
        platform::Value(QStringLiteral("on run\n  return true\nend run")));
    return ruleWith(QStringLiteral("Invoices from clients"),
                    {leaf("name", "string ends with", QStringLiteral("pdf")), leaf("dateAdded", "date in the last", 604800),
                     any({leaf("name", "string contains", QStringLiteral("invoice")),
                          none({leaf("name", "string contains", QStringLiteral("draft")), script}, Group::file)})},
                    {actionNamed(QStringLiteral("move"), invoicesFolder()), actionNamed(QStringLiteral("color"), 2),
                     actionNamed(QStringLiteral("hideextension"), {})});
}

RulePtr tallRule()
{
    std::vector<platform::PredicatePtr> conditions;
    for (int index = 0; index < 40; ++index)
        conditions.push_back(leaf("name", "string contains", QStringLiteral("part %1").arg(index)));
    return ruleWith(QStringLiteral("Many parts"), conditions, {actionNamed(QStringLiteral("color"), 3)});
}

// The pictures of one scale: (name, rule, theme, with the note open).
struct Shot {
    QString name;
    std::function<RulePtr()> rule;
    bool dark = false;
    bool note = false;
    bool options = false;
};

QList<Shot> shots(const QString& scale)
{
    QList<Shot> list{{QStringLiteral("realistic-light"), realisticRule, false, false},
                     {QStringLiteral("realistic-dark"), realisticRule, true, false}};
    if (scale == QLatin1String("1")) {
        list.append({QStringLiteral("empty"), [] { return ComVantorel_FerloRule::initWithName(QStringLiteral("New Rule")); }});
        list.append({QStringLiteral("note-open"),
                     [] {
                         RulePtr rule = realisticRule();
                         rule->setNote(QStringLiteral("Ask Ann before changing the folder.\nShe files them by hand."));
                         return rule;
                     },
                     false, true});
        list.append({QStringLiteral("move-options-open"), realisticRule, false, false, true});
        list.append({QStringLiteral("taller-than-screen"), tallRule});
    }
    return list;
}

class RuleSheetScreensTest : public SheetTest {
protected:
    void writeScreenshots()
    {
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        ASSERT_TRUE(QDir().mkpath(screensFolder()));
        for (const Shot& shot : shots(scale)) {
            ferlotest::applyScreenshotTheme(shot.dark ? QStringLiteral("dark") : QStringLiteral("light"));
            open(shot.rule());
            sheet().fitToContent();
            if (shot.note) {
                sheet().show();
                editor.showNote();
                ferlotest::processEventsUntil([&] { return editor.noteEditor()->isOpen(); });
            }
            if (shot.options) {
                sheet().show();
                Row* move = actionRows().front();
                move->showOptions();
                ferlotest::processEventsUntil([&] { return move->optionsPopover() && move->optionsPopover()->isOpen(); });
            }
            EXPECT_TRUE(ferlotest::grabWindowToFile(&sheet(), screenPath(shot.name, scale))) << shot.name.toStdString();
            editor.cancelRuleSheet();
            settle();
        }
    }
};

TEST_F(RuleSheetScreensTest, WritesTheSheetEmptyRealisticWithItsNoteAndTallerThanTheScreenUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    const auto pathsAt = [](const QString& scale) {
        QStringList paths;
        for (const Shot& shot : shots(scale))
            paths.append(screenPath(shot.name, scale));
        return paths;
    };
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("RuleSheetScreensTest.*"), pathsAt, 600))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
} // namespace sheettest
