// The option editors of one token on a real X server (Xvfb): each points
// its tail at the token's chip and leaves the pattern in sight; when the
// field does not show the token (scrolled out of its view, or gone) each
// opens beside the whole field instead of covering the rows below it, at
// scale 1 and 2.

#include "TokenOptionTestSupport.h"
#include "pane/tokens/options/DateAdjustmentController.h"
#include "pane/tokens/options/DefaultTextValueController.h"
#include "pane/tokens/options/NumberAdjustmentController.h"
#include "pane/tokens/options/NumberFormatEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "pane/tokens/options/ReplaceTextController.h"
#include "tests/pane/tokens/PopoverPointing.h"
#include "tests/support/widgets/RealInput.h"

#include <QScrollBar>
#include <QTextCursor>

#include <functional>
#include <memory>

namespace {

using namespace tokenoptionstest;

constexpr const char* childVariable = "FERLO_TOKEN_OPTION_PLACEMENT_CHILD";

TokenPtr listToken()
{
    return tokenOfKind(QStringLiteral("tags"), ComVantorel_FerloSubformat::listOf(ComVantorel_FerloSubformat::string()));
}

TokenPtr dateToken()
{
    return tokenOfKind(QStringLiteral("dateAdded"), ComVantorel_FerloSubformat::date());
}

// A sheet with one pattern row, narrower than the sheet as in a rule's
// row, with room beside and below it.
struct PlacementSheet {
    PlacementSheet()
    {
        still.setReduced(true);
        field = new ComVantorel_FerloTokenField(ComVantorel_FerloFilenameFormatToken::archivedClassName());
        field->setFixedWidth(300);
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(60);
        layout->addWidget(field, 0, Qt::AlignLeft);
        layout->addStretch();
        window.resize(900, 640);
        window.show();
        ferlotest::processEventsUntil([this] { return window.isVisible(); });
    }

    void run(ComVantorel_FerloTokenOptionEditor& editor, const TokenPtr& token)
    {
        editor.setMotionSetting(&still);
        editor.runForToken(&window, field, token, [](const TokenPtr&, const TokenPtr&) {});
        ferlotest::processEventsUntil([&] { return editor.popover() && editor.popover()->isVisible(); });
    }

    void close(ComVantorel_FerloTokenOptionEditor& editor)
    {
        editor.close();
        ferlotest::processEventsUntil([&] { return !editor.isOpen(); });
    }

    platform::ui::MotionSetting still;
    QWidget window;
    ComVantorel_FerloTokenField* field = nullptr;
};

void runEditorCases(PlacementSheet& sheet, ComVantorel_FerloTokenOptionEditor& editor, const TokenPtr& token,
                    const char* what)
{
    SCOPED_TRACE(what);
    const platform::Value chip{platform::ObjectPtr(token)};
    // In sight: the tail on the chip, below the one-line field.
    sheet.field->setMinimumHeight(0);
    sheet.field->setMaximumHeight(QWIDGETSIZE_MAX);
    sheet.field->setElements({platform::Value(QStringLiteral("Invoice ")), chip});
    sheet.field->setFixedHeight(sheet.field->sizeHint().height());
    sheet.run(editor, token);
    tokenstest::expectPointsAtTokenInSight(*editor.popover(), *sheet.field, token, "shown");
    sheet.close(editor);

    // Scrolled out of the field's view: a long text pushes the token to a
    // later line of the one-line field, which shows its first line.
    sheet.field->setElements({platform::Value(QStringLiteral("Scanned invoice from the office printer on the second "
                                                             "floor of the north wing, sorted and filed by ")),
                              chip});
    sheet.field->moveCursor(QTextCursor::Start);
    sheet.field->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(sheet.field->rect().intersects(sheet.field->rectForToken(token)))
        << "the token is scrolled away: chip " << tokenstest::describeRect(sheet.field->rectForToken(token)).toStdString()
        << " field " << tokenstest::describeRect(sheet.field->rect()).toStdString();
    sheet.run(editor, token);
    tokenstest::expectBesideFieldInSight(*editor.popover(), *sheet.field, "scrolled away");
    sheet.close(editor);

    // Gone from the field (the pattern changed meanwhile).
    sheet.field->setElements({platform::Value(QStringLiteral("Invoice "))});
    sheet.run(editor, token);
    tokenstest::expectBesideFieldInSight(*editor.popover(), *sheet.field, "gone");
    sheet.close(editor);
}

void runPlacementCases()
{
    PlacementSheet sheet;
    using Make = std::function<std::unique_ptr<ComVantorel_FerloTokenOptionEditor>()>;
    const struct {
        const char* what;
        Make make;
        TokenPtr token;
    } cases[] = {
        {"list item picker", [] { return std::make_unique<ComVantorel_FerloOccurrencePicker>(); }, listToken()},
        {"minimum digits", [] { return std::make_unique<ComVantorel_FerloNumberFormatEditorController>(); }, numberToken()},
        {"number offset", [] { return std::make_unique<ComVantorel_FerloNumberAdjustmentController>(); }, numberToken()},
        {"date offset", [] { return std::make_unique<ComVantorel_FerloDateAdjustmentController>(); }, dateToken()},
        {"default text", [] { return std::make_unique<ComVantorel_FerloDefaultTextValueController>(); }, listToken()},
        {"replacements", [] { return std::make_unique<ComVantorel_FerloReplaceTextController>(); }, listToken()},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<ComVantorel_FerloTokenOptionEditor> editor = c.make();
        runEditorCases(sheet, *editor, c.token, c.what);
    }
}

TEST(TokenOptionPlacementXvfbTest, TheOptionEditorsPointAtTheirTokenOrOpenBesideTheFieldThatHidesIt)
{
    for (const char* scale : {"1", "2"})
        ferlotest::runWithRealInput(
            childVariable, runPlacementCases,
            QStringLiteral("TokenOptionPlacementXvfbTest.TheOptionEditorsPointAtTheirTokenOrOpenBesideTheFieldThatHidesIt"),
            QString::fromLatin1(scale));
}

} // namespace
