// A condition capturing "Invoice {number}" from names, made in the match
// pattern editor of a new rule's first row, and a rename that uses the
// captured number, picked from the action's pattern editor; the rule the
// sheet hands over is saved and run by the real worker program.

#include "model/tokens/MatchToken.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "tests/pane/editor/endtoend/SheetRunFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using platform::Array;
using Token = ComVantorel_FerloMatchToken;
using sheettest::settle;

namespace {

class CapturedRenameTest : public sheettest::SheetRunTest {
protected:
    // The first condition: "Name matches Invoice <number> . <anything>", built in the editor.
    void buildCondition(Row& condition)
    {
        ASSERT_TRUE(condition.criteriaController());
        ComVantorel_FerloMatchPatternEditorController* patterns = openMatchPattern(condition, QStringLiteral("Name"));
        ASSERT_NE(patterns, nullptr);
        captureBetween(*patterns, QStringLiteral("Invoice "), QStringLiteral("number"), QStringLiteral("number"));
    }

    // The action: rename to "Paid <number>.pdf", the number taken from the palette.
    void buildRename(Row& action)
    {
        ComVantorel_FerloFilenamePatternEditorController* names = openRenamePattern(action);
        ASSERT_NE(names, nullptr);
        ASSERT_EQ(names->customTokenView()->count(), 1) << "the captured number is offered";
        names->editField()->setElements(Array{QStringLiteral("Paid ")});
        names->insertToken(names->customTokenView()->field(0)->elements().at(0).toObject());
        sheettest::typeAtEnd(*names->editField(), QStringLiteral(".pdf"));
        names->close();
        settle();
    }
};

TEST_F(CapturedRenameTest, ACapturedNumberRenamesTheFilesThatCarryOne)
{
    makeFile(watched + QStringLiteral("/Invoice 42.pdf"));
    makeFile(watched + QStringLiteral("/Invoice none.pdf"));
    makeFile(watched + QStringLiteral("/Receipt 7.pdf"));

    makeRule(
        QStringLiteral("Invoices"), [this](Row& condition) { buildCondition(condition); },
        [this](Row& action) { buildRename(action); });
    ASSERT_FALSE(HasFatalFailure());

    runMadeRule();
    QStringList names = QDir(watched).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Invoice none.pdf"), QStringLiteral("Paid 42.pdf"),
                                  QStringLiteral("Receipt 7.pdf")}))
        << describeMade();
}

} // namespace
