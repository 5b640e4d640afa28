// The script attribute list open on its button under Xvfb, light and dark,
// at scale 1 and 2 (build/<preset>/screens/editor-scripts/), and walked
// with Tab.

#include "TokenListTestSupport.h"

#include "pane/editor/scripts/TokenListTableView.h"
#include "pane/editor/scripts/TokenListView.h"
#include "platform/ui/Popover.h"

#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tokenlisttest;

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_TOKEN_LIST_CHILD";

QStringList shotNames()
{
    return {QStringLiteral("attribute-list"), QStringLiteral("attribute-list-empty")};
}

QStringList screenPaths(const QString& scale)
{
    return ferlotest::screenshotPaths(QStringLiteral("editor-scripts"), shotNames(), scale);
}

// A stand-in for the rule sheet: a script row whose "Options" button opens
// the list, filled as a JavaScript action that reads an invoice number
// captured earlier and returns the customer and the due date.
class Gallery : public QWidget {
public:
    explicit Gallery(bool filled) : host(ComVantorel_FerloRuleSchema(QStringLiteral(FERLO_VOCABULARY_PATH)))
    {
        const std::shared_ptr<MatchToken> invoice = customToken(QStringLiteral("Invoice number"));
        host.available = {invoice, customToken(QStringLiteral("Received"), MatchToken::customDate)};
        host.defined = host.available;
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Run JavaScript  \u201cinvoice-lookup.js\u201d"), this));
        row->addStretch(1);
        options = new QPushButton(QStringLiteral("Options"), this);
        options->setAccessibleName(QStringLiteral("Options"));
        row->addWidget(options);
        layout->addLayout(row);
        layout->addStretch(1);
        still.setReduced(true);
        list.setMotionSetting(&still);
        list.setScriptLanguage(QStringLiteral("JavaScript"));
        list.setVertical(true);
        if (filled) {
            list.setInputAttributes(platform::Array{QStringLiteral("name"), QStringLiteral("textContent"),
                                                    QStringLiteral("ferlospot:kMDItemAuthors"),
                                                    invoice->tokenForFormatting()});
            list.setOutputTokens(platform::Array{customToken(QStringLiteral("Customer")),
                                                 customToken(QStringLiteral("Due date"), MatchToken::customDate)});
        }
        resize(720, 560);
    }

    void open()
    {
        list.runForWindow(this, options);
        ferlotest::processEventsUntil([this] { return list.isOpen(); });
        list.view()->inputTable()->clearSelection();
        list.view()->outputTable()->clearSelection();
    }

    FakeHost host;
    platform::ui::MotionSetting still;
    ComVantorel_FerloTokenListController list{host};
    QPushButton* options = nullptr;
};

void writeShot(const QString& shot, const QString& path)
{
    Gallery gallery(shot == QLatin1String("attribute-list"));
    gallery.show();
    gallery.open();
    ASSERT_TRUE(ferlotest::grabWindowToFile(&gallery, path));
}

TEST(TokenListScreensTest, WritesTheAttributeListOpenOnItsButtonLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return ferlotest::writeShotsInEveryTheme(QStringLiteral("editor-scripts"), shotNames(), writeShot);
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("TokenListScreensTest.*"),
                                                   screenPaths, 300))
        GTEST_SKIP() << "xvfb-run is not installed";
}

// The open list takes the focus, keeps Tab inside itself, and every stop
// (tables, pop-ups, buttons) is named.
TEST(TokenListAccessibilityTest, EveryControlIsNamedAndReachedWithTab)
{
    Gallery gallery(true);
    gallery.show();
    gallery.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    gallery.open();
    QWidget* popover = gallery.list.popover();
    ASSERT_TRUE(popover);
    const QSet<QWidget*> stops = ferlotest::visibleTabStops(popover);
    ASSERT_GE(stops.size(), 7);
    ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(*stops.begin(), int(stops.size()) + 2));
}

} // namespace
