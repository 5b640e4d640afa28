#include "tests/pane/shell/UninstallFixture.h"


namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;

// Pictures of the uninstall sheets, asking and then saying what moved,
// written to <build>/screens (as a desktop renders them in the Xvfb run of
// this program).
using UninstallScreensTest = UninstallFixture;

TEST_F(UninstallScreensTest, TheConfirmationAndTheOutcome)
{
    seedAccount();
    startHelper();
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    Pref& pref = makePref();
    pref.mainView()->resize(760, 560);
    pref.mainView()->show();
    pref.selectTabWithIdentifier(Pref::infoTabIdentifier);
    bool finished = false;
    QObject::connect(&pref, &Pref::uninstallFinished, [&](bool) { finished = true; });

    pref.uninstall();
    ASSERT_TRUE(openAlert());
    savePaneScreen(openAlert(), QStringLiteral("uninstall-confirm"));
    ASSERT_TRUE(answerAlert(QStringLiteral("Uninstall")));
    ASSERT_TRUE(processUntil([&] { return finished; }));
    ASSERT_TRUE(openAlert());
    savePaneScreen(openAlert(), QStringLiteral("uninstall-done"));
    answerAlert(QStringLiteral("Close"));
}

} // namespace
} // namespace panetest
