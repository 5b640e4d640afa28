// Pictures of the rule editor sheet for people to look at: empty, with a
// realistic rule (light and dark, scale 1 and 2), with its note open, with
// the move row's options open, with a rule taller than the screen, with the
// question a condition change asks before its custom token goes, and with a
// preserved action's reason open. The program draws them in a copy of
// itself under Xvfb, into <build>/screens/editor.

#include "tests/pane/editor/ClientRenameRule.h"

#include "model/files/Folder.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/editor/RuleNoteEditor.h"
#include "platform/ui/Popover.h"
#include "tests/support/widgets/ScreenPalettes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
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

// A rule from another system: an AppleScript action this one keeps but cannot run.
RulePtr appleScriptRule()
{
    const auto script = ComVantorel_FerloOSAScript::scriptWithText(
        QStringLiteral("on ferloProcessFile(thePath, inputAttributes)\nend ferloProcessFile"),
        ComVantorel_FerloCompiledOSAScript::appleScriptLanguageName());
    return ruleWith(QStringLiteral("Scanned receipts"), {leaf("name", "string begins with", QStringLiteral("Scan"))},
                    {actionNamed(QStringLiteral("applescript"), platform::Value(platform::ObjectPtr(script))),
                     actionNamed(QStringLiteral("color"), 4)});
}

// The pictures of one scale: (name, rule, theme, with the note open).
struct Shot {
    QString name;
    std::function<RulePtr()> rule;
    bool dark = false;
    bool note = false;
    bool options = false;
    // The first condition's operator is changed: the question is shot.
    bool changeQuestion = false;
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
        list.append({QStringLiteral("preserved-action-reason"), appleScriptRule, false, false, true});
    }
    return list;
}

class RuleSheetScreensTest : public SheetTest {
protected:
    // The real question over the sheet, shot with the sheet behind it, then answered "Cancel".
    void shootChangeQuestion(const QString& path)
    {
        sheet().show();
        editor.setAlertService(nullptr);
        auto* content = conditionRows().front()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ASSERT_TRUE(content);
        content->operatorPopUp()->setCurrentIndex(content->operatorPopUp()->findData(QStringLiteral("string is")));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(ferlotest::processEventsUntil([&] {
            box = sheet().findChild<QMessageBox*>();
            return box && box->isVisible();
        }));
        settle();
        EXPECT_TRUE(ferlotest::grabWindowToFile(box, path));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Cancel")) {
                button->click();
                break;
            }
        settle();
        editor.setAlertService(&alerts);
        editor.cancelRuleSheet();
        settle();
    }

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
            if (shot.changeQuestion) {
                shootChangeQuestion(screenPath(shot.name, scale));
                continue;
            }
            EXPECT_TRUE(ferlotest::grabWindowToFile(&sheet(), screenPath(shot.name, scale))) << shot.name.toStdString();
            editor.cancelRuleSheet();
            settle();
        }
        // The question is a small window of its own: written beside the
        // sheets, not held to their width.
        if (scale == QLatin1String("1")) {
            ferlotest::applyScreenshotTheme(QStringLiteral("light"));
            open(clientRenameRule());
            shootChangeQuestion(screenPath(QStringLiteral("change-condition-question"), scale));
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
