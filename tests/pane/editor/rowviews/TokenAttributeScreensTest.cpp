// A condition row on a custom token with its attribute pop-up open, the
// tokens of the rows above listed after the vocabulary, light and dark, at
// scale 1 and 2, drawn on a real X server (build/<preset>/screens/editor-rows/).

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "model/rules/ConditionTokens.h"
#include "model/tokens/MatchToken.h"
#include "pane/common/pickers/PickerContext.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QDir>
#include <QPixmap>
#include <QRect>
#include <QVBoxLayout>

using namespace rowviewstest;
using Token = ComVantorel_FerloMatchToken;

namespace {

// Tells the two roles of this program apart: unset, the test starts the drawing runs; set, the
// same test draws.
constexpr const char* childVariable = "FERLO_TOKEN_ATTRIBUTE_SCREENS_CHILD";
const QString area = QStringLiteral("editor-rows");

const QStringList& shots()
{
    static const QStringList names{QStringLiteral("token-attributes")};
    return names;
}

// The shot's name is ignored because shots() lists a single one.
void writeShot(const QString&, const QString& path)
{
    const auto customer = customToken(QStringLiteral("customer"), Token::customText);
    const auto invoiced = customToken(QStringLiteral("invoiced"), Token::customDate);
    const OpenRow open = openRow(ferloPredicateWithAttribute(
        Value(ComVantorel_FerloConditionTokens::tokenForPredicates(customer)),
        *shippedSchema().operatorForKey(QStringLiteral("string is")), Value(QStringLiteral("ACME"))));
    ASSERT_TRUE(open.content);
    ComVantorel_FerloPickerContext context;
    // The tokens are captured by value and the asking widget is ignored, so the row gets the same
    // two tokens whichever widget asks.
    context.customTokensBefore = [customer, invoiced](const QWidget*) {
        return QList<platform::ObjectPtr>{customer, invoiced};
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addSpacing(200);
    open.content->setParent(&window);
    layout->addWidget(open.content.get());
    layout->addStretch(1);
    window.resize(700, 560);
    open.simple().setPickerContext(context);
    window.move(20, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(ferlotest::processEventsUntil([&window] { return window.windowHandle()->isExposed(); }));
    // Only exposure is required. Activation gets up to 2000 ms and its result is dropped, so a
    // server that does not activate the window still gives a picture.
    ferlotest::processEventsUntil([&window] { return window.isActiveWindow(); }, 2000);
    QComboBox* popUp = open.simple().attributePopUp();
    popUp->showPopup();
    QWidget* list = popUp->view()->window();
    // windowHandle() is null until the list has a native window, so it is tested before
    // isExposed() is called on it.
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [list] { return list->isVisible() && list->windowHandle() && list->windowHandle()->isExposed(); }));
    for (int pass = 0; pass < 2; ++pass)
        QApplication::processEvents();
    // The open list is a window of its own, taller than the row's window:
    // the screen under both is taken, so that the token items show.
    const QRect taken = QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).united(list->frameGeometry());
    // Window 0 means the whole screen, so the row and the list over it come out in one picture.
    // The rectangle spans both: a window from y 20 to 580 with a list reaching down to y 700 gives
    // a height of 680.
    const QPixmap shot = window.screen()->grabWindow(0, taken.x(), taken.y(), taken.width(), taken.height());
    EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    popUp->hidePopup();
    // The window is destroyed before open and deletes its children, so the content is taken out
    // first; otherwise its smart pointer would be left with a deleted widget.
    open.content->setParent(nullptr);
}

class TokenAttributeScreensTest : public RowsTest {};

TEST_F(TokenAttributeScreensTest, WritesTheAttributePopUpWithTokensLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return ferlotest::writeShotsInEveryTheme(area, shots(), writeShot);
    QDir().mkpath(ferlotest::screensFolder() + QLatin1Char('/') + area);
    const auto paths = [](const QString& scale) { return ferlotest::screenshotPaths(area, shots(), scale); };
    // The pattern selects this suite, so a copy started with the variable set runs this same test
    // and takes the drawing branch above.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("TokenAttributeScreensTest.*"), paths,
                                                 500))
        GTEST_SKIP() << "xvfb-run is not installed";
}

} // namespace
