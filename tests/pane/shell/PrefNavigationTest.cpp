/*
 * Checks how the pane leads the user around: help popovers, search keys, the help page and log,
 * tab switches and the loss of focus. Help text goes through two stages, first pending and then
 * shown, and the tests call the second stage themselves instead of waiting for the delay. Slides
 * are likewise moved to their end by hand. Positions are compared in screen coordinates, because a
 * popover is placed relative to a control that lies deep inside the window.
 */
#include "tests/pane/shell/PaneFixture.h"
#include "tests/pemmet/LogCapture.h"
#include "tests/support/widgets/UrlRecorder.h"

#include "platform/ui/HelpTextController.h"
#include "platform/ui/TabSwitcher.h"

#include <QCheckBox>
#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Popover = ComVantorel_PemmetHelpTextController;

QRect globalRect(QWidget* widget)
{
    // Widget positions are relative to the parent, so they are mapped to the screen before being
    // compared with a popover's geometry.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

class PrefNavigationTest : public PaneFixture {
protected:
    // The pane's tabs, shown as a window of their own.
    Pref& shownPref()
    {
        Pref& pref = makePref();
        pref.mainView()->resize(640, 480);
        pref.mainView()->show();
        return pref;
    }
};

// Shared by the tests. Each has a home of its own, so a suppression stored by one does not reach
// the next.
const QString suppressKey = QStringLiteral("SuppressTestButtonHelp");

TEST_F(PrefNavigationTest, AHelpTextWaitsHalfASecondSplitsItsTitleAndCanBeTurnedOff)
{
    Pref& pref = shownPref();
    auto* button = new QPushButton(QStringLiteral("Rule Status"), pref.foldersTab());
    // Leaves room above the button; near the top edge the popover would be pushed down over it.
    button->move(300, 300);
    button->show();

    pref.showHelpText(QStringLiteral("Want a tip?\n\nThe first part.\n\nThe second part."), button,
                      Popover::maxYEdge, suppressKey);
    ASSERT_TRUE(pref.helpTextController());
    // The controller already exists with its text during the delay, but is not visible.
    EXPECT_TRUE(pref.hasPendingHelpText());
    EXPECT_FALSE(pref.helpTextController()->isVisible());
    EXPECT_EQ(pref.helpTextController()->title(), QStringLiteral("Want a tip?"));
    // Only the first blank line splits off the title; later ones stay in the body.
    EXPECT_EQ(pref.helpTextController()->body(), QStringLiteral("The first part.\n\nThe second part."));

    pref.showPendingHelpText(); // the delay's end
    // Fetched again after the delay's end, since showing may also leave no controller at all.
    Popover* popover = pref.helpTextController();
    ASSERT_TRUE(popover && popover->isVisible());
    // Above the button (edge 3), not over it.
    EXPECT_LE(popover->geometry().bottom(), globalRect(button).top());

    popover->suppressionBox()->setChecked(true);
    // Ticking the box stores the preference at once, before the popover is closed.
    EXPECT_TRUE(pref.preferenceValueForKey(suppressKey).toBool());
    popover->close();
    // Lets the pane drop the closed popover. Only then does a null controller below show that the
    // suppressed text made no new one.
    QCoreApplication::processEvents();
    pref.showHelpText(QStringLiteral("Again"), button, Popover::maxYEdge, suppressKey);
    EXPECT_FALSE(pref.helpTextController());
    EXPECT_FALSE(pref.hasPendingHelpText());
}

TEST_F(PrefNavigationTest, AHelpTextWithoutABlankLineHasNoTitleAndAHiddenControlGetsNone)
{
    Pref& pref = shownPref();
    auto* button = new QPushButton(QStringLiteral("Preview"), pref.foldersTab());
    button->show();
    // A single line break is no separator, so the whole text becomes the body.
    pref.showHelpText(QStringLiteral("Just a line.\nAnd another."), button, Popover::minYEdge, suppressKey);
    ASSERT_TRUE(pref.helpTextController());
    EXPECT_TRUE(pref.helpTextController()->title().isEmpty());
    EXPECT_EQ(pref.helpTextController()->body(), QStringLiteral("Just a line.\nAnd another."));
    pref.showPendingHelpText();
    ASSERT_TRUE(pref.helpTextController());
    // minYEdge puts the popover below the button, the opposite of maxYEdge.
    EXPECT_GE(pref.helpTextController()->geometry().top(), globalRect(button).bottom());
    pref.helpTextController()->close();
    QCoreApplication::processEvents();

    // The control's page was left during the delay: nothing shows.
    pref.showHelpText(QStringLiteral("Title\n\nBody"), button, Popover::maxYEdge, suppressKey);
    // Switching tabs hides the button while its text is still pending; the delay's end then drops
    // the controller as well.
    pref.selectTabWithIdentifier(Pref::trashTabIdentifier);
    pref.showPendingHelpText();
    EXPECT_FALSE(pref.helpTextController());
}

TEST_F(PrefNavigationTest, PopoversStayOnTheScreenOnEverySide)
{
    // placement() gets everything as arguments, so the cases use a made-up screen and need no
    // widgets.
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 100);
    const struct {
        Popover::Edge edge;
        QRect anchor;
        // For the anchor at 300,300 the popover is centred on it: 350 - 200/2 = 250 across, or 310
        // - 100/2 = 260 down. The last two cases are clamped: 20 - 100 = -80 becomes 0, and the
        // bottom right limit is 800 - 200 = 600 by 600 - 100 = 500.
        QPoint expected;
    } cases[] = {
        {Popover::maxYEdge, QRect(300, 300, 100, 20), QPoint(250, 300 - Popover::gap - 100)},
        {Popover::minYEdge, QRect(300, 300, 100, 20), QPoint(250, 320 + Popover::gap)},
        {Popover::minXEdge, QRect(300, 300, 100, 20), QPoint(300 - Popover::gap - 200, 260)},
        {Popover::maxXEdge, QRect(300, 300, 100, 20), QPoint(400 + Popover::gap, 260)},
        {Popover::maxYEdge, QRect(0, 10, 40, 20), QPoint(0, 0)},       // would stick out top left
        {Popover::maxXEdge, QRect(700, 580, 90, 20), QPoint(600, 500)}, // and bottom right
    };
    for (const auto& c : cases) {
        // The trace gives the edge as a number. Two edges occur twice, so tell those cases apart
        // by the expected point.
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(Popover::placement(c.anchor, size, c.edge, screen), c.expected);
    }
}

// The "Rule Status" button sits at the window's right edge: its help must
// not be cut there.
TEST_F(PrefNavigationTest, APopoverAtTheWindowsEdgeStaysInsideTheWindow)
{
    Pref& pref = shownPref();
    QWidget* window = pref.foldersTab()->window();
    window->resize(700, 500);
    auto* button = new QPushButton(QStringLiteral("Rule Status"), pref.foldersTab());
    button->show();
    // The corner is worked out in the window's coordinates, 2 pixels in from the right and bottom,
    // and then mapped to the tab, because move() counts from the button's parent.
    const QPoint corner = pref.foldersTab()->mapFrom(window, QPoint(window->width() - button->width() - 2,
                                                                   window->height() - button->height() - 2));
    button->move(corner);
    pref.showHelpText(QStringLiteral("Rule Status\n\nA long explanation of what the status shows."), button,
                      Popover::maxYEdge, suppressKey);
    pref.showPendingHelpText();
    Popover* popover = pref.helpTextController();
    ASSERT_TRUE(popover && popover->isVisible());
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // Centred on a button this far right, a popover wider than the button by more than a few
    // pixels would stick out, so it has to shift left.
    EXPECT_TRUE(windowRect.contains(popover->geometry()))
        << popover->geometry().x() << "," << popover->geometry().width() << " in " << windowRect.x() << ","
        << windowRect.width();
    // The shift may only go sideways; the button must stay uncovered.
    EXPECT_LE(popover->geometry().bottom(), globalRect(button).top()) << "still above its button";
    popover->close();
    QCoreApplication::processEvents();
}

TEST_F(PrefNavigationTest, SearchKeysSelectTheirTabAndOthersAreLogged)
{
    Pref& pref = shownPref();
    // Has to exist before the unknown key is tried, as it collects what is logged from here on.
    PemmetLogCapture log;
    pref.revealElementForKey(QStringLiteral("Info"));
    EXPECT_EQ(pref.currentTabIdentifier(), Pref::infoTabIdentifier);
    pref.revealElementForKey(QStringLiteral("Trash"));
    EXPECT_EQ(pref.currentTabIdentifier(), Pref::trashTabIdentifier);
    pref.revealElementForKey(QStringLiteral("Rules"));
    // An unknown key leaves the tab as it was, here still Trash from the step before.
    EXPECT_EQ(pref.currentTabIdentifier(), Pref::trashTabIdentifier);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Unrecognized preference search key.")));
}

TEST_F(PrefNavigationTest, HelpAndLogsOpenInTheDesktopsPrograms)
{
    Pref& pref = makePref();
    // Takes over both schemes before the calls, so no browser or viewer starts during the test.
    UrlRecorder catcher({QStringLiteral("https"), QStringLiteral("file")});
    pref.help();
    pref.viewLogs();
    // Asserted before indexing: with fewer than two addresses the next lines would read past the
    // end.
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl(Pref::helpPageAddress));
    EXPECT_EQ(catcher.opened[1], QUrl::fromLocalFile(ComVantorel_FerloCommon::ferloLogFilePath()));
}

// Each page is refreshed as it is selected, and the change slides away from
// the side of the new tab; not at all when the desktop wants no animations.
TEST_F(PrefNavigationTest, SwitchingTabsRefreshesThePageAndSlidesTowardsIt)
{
    Pref& pref = shownPref();
    auto* tabs = pref.tabView();
    auto* switcher = tabs->findChild<ComVantorel_FerloTabSwitcher*>();
    ASSERT_TRUE(switcher);
    platform::ui::MotionSetting motion;
    motion.setDesktopAllowsAnimations(true);
    // Replaces the desktop's own setting, so the outcome does not depend on the machine running
    // the test. The switcher is given a pointer, and motion has to live as long as tabs are
    // switched.
    switcher->setMotionSetting(&motion);
    QStringList refreshed;
    QObject::connect(&pref, &Pref::willShowTab, [&refreshed](const QString& identifier) { refreshed.append(identifier); });

    // Gives the outgoing page's travel (end minus start) and how far from its final place the
    // incoming page starts (start minus end). When the old page goes from 0 to -width and the new
    // one from width to 0, that is {-width, width}. With no slide of two parts it is {0, 0}.
    const auto slideOffsets = [&]() -> std::pair<int, int> {
        auto* group = qobject_cast<QParallelAnimationGroup*>(switcher->currentAnimation());
        if (!group || group->animationCount() != 2)
            return {0, 0};
        // The group holds the outgoing page first and the incoming one second; the casts rely on
        // that order.
        auto* out = static_cast<QPropertyAnimation*>(group->animationAt(0));
        auto* in = static_cast<QPropertyAnimation*>(group->animationAt(1));
        EXPECT_EQ(group->duration(), ComVantorel_FerloTabSwitcher::slideDurationMs);
        return {out->endValue().toPoint().x() - out->startValue().toPoint().x(),
                in->startValue().toPoint().x() - in->endValue().toPoint().x()};
    };
    // The pages' common parent, not the tab widget with its bar, sets the distance of the slide.
    const int width = tabs->currentWidget()->parentWidget()->width();

    pref.selectTabWithIdentifier(Pref::infoTabIdentifier);
    EXPECT_EQ(refreshed, QStringList{Pref::infoTabIdentifier});
    EXPECT_EQ(slideOffsets(), std::make_pair(-width, width)); // the old page leaves to the left
    QAbstractAnimation* slide = switcher->currentAnimation();
    // Jumps to the end instead of waiting, which leaves the new page at its resting place.
    slide->setCurrentTime(slide->totalDuration());
    EXPECT_EQ(tabs->currentWidget()->pos(), QPoint(0, 0));

    pref.selectTabWithIdentifier(Pref::trashTabIdentifier);
    EXPECT_EQ(slideOffsets(), std::make_pair(width, -width)); // mirrored: the new tab lies to the left
    // Another switch before the slide ends puts the page where it belongs first.
    QWidget* trash = tabs->currentWidget();
    // The Trash page's slide has only just begun, with the page still off to one side. Starting
    // the next one must first put it at 0,0, or the new slide would begin from a stray position.
    pref.selectTabWithIdentifier(Pref::foldersTabIdentifier);
    EXPECT_EQ(trash->pos(), QPoint(0, 0));
    switcher->currentAnimation()->setCurrentTime(switcher->currentAnimation()->totalDuration());

    motion.setDesktopAllowsAnimations(false);
    pref.selectTabWithIdentifier(Pref::infoTabIdentifier);
    // With animations off the switch is immediate and no animation object is left behind.
    EXPECT_FALSE(switcher->currentAnimation());
    // One entry per selection, in order, including the one without a slide.
    EXPECT_EQ(refreshed, (QStringList{Pref::infoTabIdentifier, Pref::trashTabIdentifier, Pref::foldersTabIdentifier,
                                      Pref::infoTabIdentifier}));
    pref.willSelect();
    EXPECT_EQ(refreshed.last(), Pref::infoTabIdentifier);
}

TEST_F(PrefNavigationTest, TheWindowLosingFocusIsAnnounced)
{
    Pref& pref = shownPref();
    int resigned = 0;
    QObject::connect(&pref, &Pref::windowResignedKey, [&resigned] { ++resigned; });
    // ActivationChange tells of both gaining and losing focus, so the window has to be inactive
    // for the event below to mean a loss.
    ASSERT_FALSE(pref.tabView()->isActiveWindow());
    QEvent change(QEvent::ActivationChange);
    // Sent by hand, so the test needs no window manager to move the focus.
    QCoreApplication::sendEvent(pref.tabView(), &change);
    EXPECT_EQ(resigned, 1);
}

} // namespace
} // namespace panetest
