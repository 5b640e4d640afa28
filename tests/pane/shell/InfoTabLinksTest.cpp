/*
 * Tests what the info tab shows about its bundle and what it opens outside the window: web site,
 * support mail, help pages and the helper's folder. The fixture writes a small pane bundle to disk
 * and makes it the current one, so versions, help book and model names have known values. Links
 * are caught by a recorder created before the action, which lets a test compare the addresses. The
 * remaining tests drive the icon's animation and the Alt key by hand, with direct timer calls and
 * synthetic key events.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/DebugOptionsController.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/NotificationOptionsController.h"
#include "pane/shell/SystemProfileController.h"
#include "pane/shell/WebAddresses.h"
#include "platform/core/PropertyList.h"
#include "tests/support/widgets/UrlRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QUrlQuery>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Info = ComVantorel_FerloInfoTab;

// Creates the parent folders and writes through QSaveFile, which puts the file in place only on
// commit. A failed open, a short write or a failed commit gives false; a folder that could not be
// created shows up as a failed open.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
}

// The pane runs from a bundle of version 3.4 (build 340) with a help book
// and a helper that carries a model translation table.
class InfoTabLinksTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        const QString pane = path(QStringLiteral("Ferlo.prefPane"));
        const platform::Dictionary info{{"CFBundleIdentifier", QStringLiteral("com.vantorel.Ferlo")},
                                        {"CFBundleName", QStringLiteral("Ferlo")},
                                        {"CFBundleShortVersionString", QStringLiteral("3.4")},
                                        {"CFBundleVersion", QStringLiteral("340")},
                                        {"CFBundleHelpBookName", QStringLiteral("FerloHelp")}};
        ASSERT_TRUE(writeFile(pane + "/Contents/Info.plist",
                              platform::PropertyList::write(info, platform::PropertyListFormat::Xml)));
        ASSERT_TRUE(writeFile(pane + "/Contents/Resources/FerloHelp/index.html", "<html/>"));
        const QString helper = pane + "/Contents/bin/FerloHelper.app";
        const platform::Dictionary helperInfo{{"CFBundleIdentifier", QStringLiteral("com.vantorel.FerloHelper")}};
        ASSERT_TRUE(writeFile(helper + "/Contents/Info.plist",
                              platform::PropertyList::write(helperInfo, platform::PropertyListFormat::Xml)));
        // The key has to match the model name the profile test writes to its product_name file, or
        // the lookup finds no translation.
        const platform::Dictionary models{{"Latitude 7420", QStringLiteral("Dell Latitude 14")}};
        ASSERT_TRUE(writeFile(helper + "/Contents/Resources/SUModelTranslation.plist",
                              platform::PropertyList::write(models, platform::PropertyListFormat::Xml)));
        // Set last, when the files are on disk, so nothing reads a half-written bundle.
        ComVantorel_FerloCommon::setFerloBundle(platform::Bundle::bundleWithPath(pane));
    }

    void TearDown() override
    {
        PaneFixture::TearDown();
        // The bundle is set through a static call and outlives the fixture, so without this later
        // tests in the process would still see it.
        ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
    }

    // Uses the window a test has already made, or makes one. The main view is requested first
    // because the tab is dereferenced without a check.
    Info& tab()
    {
        Pref& pref = pref_ ? *pref_ : makePref();
        pref.mainView();
        return *pref.infoTab();
    }
};

TEST_F(InfoTabLinksTest, TheVersionComesFromTheBundle)
{
    EXPECT_EQ(tab().versionLabel()->text(), QStringLiteral("Version 3.4\n(build 340)"));
}

TEST_F(InfoTabLinksTest, WebSiteAndSupportMailOpenWithTheDesktop)
{
    UrlRecorder recorder({QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")});
    Info& info = tab();
    info.gotoWebsite();
    info.gotoSupport();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0], QUrl(ComVantorel_FerloWebAddresses::productWebsite));
    const QUrl mail = recorder.opened[1];
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), ComVantorel_FerloWebAddresses::supportAddress);
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Ferlo Support Request"));
    // Four line breaks leave room for the user's text above the system and version lines.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("\n\n\n\n%1\nFerlo Version 3.4 (Build 340)").arg(Info::systemVersionString()));
}

TEST_F(InfoTabLinksTest, TheSupportMailIsEncodedAsAQuery)
{
    const QUrl mail = Info::supportMailUrl(QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0"),
                                           QStringLiteral("3.4"), QStringLiteral("340"));
    // Compared in encoded form, as decoding would hide the difference: spaces must be %20 and line
    // breaks %0A, since mail programs do not read "+" as a space in a mailto address.
    EXPECT_EQ(mail.toEncoded(),
              QByteArray("mailto:support@vantorel.com?subject=Ferlo%20Support%20Request&body=%0A%0A%0A%0A"
                         "Debian%20GNU/Linux%2012%20(bookworm),%20Linux%206.1.0%0AFerlo%20Version%203.4%20(Build%20340)"));
    // The query's own separators inside a value stay inside it.
    const QUrl odd = Info::supportMailUrl(QStringLiteral("Spins & Co = #1"), QStringLiteral("3.4"), QStringLiteral("340"));
    const QUrlQuery query(odd);
    // Left unencoded, the "&" would begin a third item and the "#" would cut the rest off as a
    // fragment; two items show that neither happened.
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("\n\n\n\nSpins & Co = #1\n")));
}

TEST_F(InfoTabLinksTest, TheIconPlaysThreePuffsAndIgnoresClicksMeanwhile)
{
    Pref& pref = makePref();
    pref.mainView()->resize(700, 500);
    pref.mainView()->show();
    ASSERT_TRUE(pref.selectTabWithIdentifier(Pref::infoTabIdentifier));
    Info& info = *pref.infoTab();
    QList<QPointF> puffs;
    QObject::connect(&info, &Info::eggPoofShown, [&](const QPointF& point) { puffs.append(point); });
    // Called with the tab instead of the icon button as sender, the animation must not start.
    info.egg(&info);
    EXPECT_FALSE(info.isEggRunning());

    info.iconButton()->click();
    ASSERT_TRUE(info.isEggRunning());
    EXPECT_EQ(info.eggTimer()->interval(), 0);
    // The wait set after each puff, indexed by step, so the list needs as many entries as there
    // are steps. The last wait differs from the others.
    const QList<int> waits{Info::eggStepMs, Info::eggStepMs, Info::eggLastStepMs};
    for (int step = 0; step < Info::eggSteps; ++step) {
        info.iconButton()->click(); // ignored while it plays
        // Called directly instead of waiting for the timer, so the test takes no real time and can
        // check the state between two puffs.
        info.eggTimerFired();
        EXPECT_EQ(puffs.size(), step + 1);
        EXPECT_TRUE(info.isEggRunning());
        EXPECT_EQ(info.eggTimer()->interval(), waits[step]);
    }
    // One firing more than there are puffs: it only ends the animation, so the count stays the
    // same.
    info.eggTimerFired();
    EXPECT_FALSE(info.isEggRunning());
    EXPECT_EQ(puffs.size(), Info::eggSteps);
    // The puffs are drawn inside the window, over its controls.
    EXPECT_EQ(info.window()->findChildren<QWidget*>(QStringLiteral("FerloPoof")).size(), Info::eggSteps);

    // In global coordinates, like the puffs. For a button 40 wide and 48 high at (100, 200), x
    // runs from 87.5 to below 152.5; QRect's bottom() is 247, so y lies above 217 and at most at
    // 247.
    const QRect frame(info.iconButton()->mapToGlobal(QPoint(0, 0)), info.iconButton()->size());
    for (const QPointF& point : puffs) {
        EXPECT_GE(point.x(), frame.left() - 12.5);
        EXPECT_LT(point.x(), frame.left() + frame.width() + 12.5);
        EXPECT_LE(point.y(), frame.bottom());
        EXPECT_GT(point.y(), frame.bottom() - 30);
    }
    // Over: the next click plays again.
    info.iconButton()->click();
    EXPECT_TRUE(info.isEggRunning());
}

TEST_F(InfoTabLinksTest, TheDebugButtonShowsOnlyWhileAltIsHeld)
{
    Pref& pref = makePref();
    pref.mainView()->show();
    ASSERT_TRUE(pref.selectTabWithIdentifier(Pref::infoTabIdentifier));
    Info& info = *pref.infoTab();
    QPushButton* button = info.debugOptionsButton();
    EXPECT_FALSE(button->isVisible());
    // The event goes to the pop-up, not to the button, so the tab has to notice Alt while another
    // of its controls receives the keys.
    const auto key = [&](QEvent::Type type, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, Qt::Key_Alt, modifiers);
        QApplication::sendEvent(info.frequencyPopUp(), &event);
    };
    key(QEvent::KeyPress, Qt::AltModifier);
    EXPECT_TRUE(button->isVisible());
    // The release still carries the Alt modifier, so the tab cannot go by the modifiers alone to
    // see that the key is up.
    key(QEvent::KeyRelease, Qt::AltModifier);
    EXPECT_FALSE(button->isVisible());

    // Another tab in front: Alt shows nothing there.
    ASSERT_TRUE(pref.selectTabWithIdentifier(Pref::trashTabIdentifier));
    key(QEvent::KeyPress, Qt::AltModifier);
    // A button on a hidden tab is invisible anyway; isVisibleTo() asks whether it would show if
    // the tab were in front.
    EXPECT_FALSE(button->isVisibleTo(&info));
    key(QEvent::KeyRelease, Qt::NoModifier);
}

TEST_F(InfoTabLinksTest, TheProfileNamesTheBundleAndTranslatesTheModel)
{
    ComVantorel_FerloSystemProfileController::Sources sources;
    sources.productNamePath = path(QStringLiteral("product_name"));
    // Replaces the machine's own model file, so the result does not depend on where the test runs.
    // The line break at the end must not spoil the lookup.
    ASSERT_TRUE(writeFile(sources.productNamePath, "Latitude 7420\n"));
    ComVantorel_FerloSystemProfileController profile(sources, nullptr);
    // Rows are looked up by key, so their order in the profile does not matter here.
    QVariantMap byKey;
    for (const QVariantMap& row : profile.systemProfileArray())
        byKey.insert(row.value(QStringLiteral("key")).toString(), row.value(QStringLiteral("visibleValue")));
    EXPECT_EQ(byKey.value(QStringLiteral("appName")).toString(), QStringLiteral("Ferlo"));
    EXPECT_EQ(byKey.value(QStringLiteral("appVersion")).toString(), QStringLiteral("3.4"));
    EXPECT_EQ(byKey.value(QStringLiteral("model")).toString(), QStringLiteral("Dell Latitude 14"));
}

TEST_F(InfoTabLinksTest, TheNotificationSheetsHelpOpensItsAnchor)
{
    UrlRecorder recorder({QStringLiteral("file")});
    Pref& pref = makePref();
    pref.mainView();
    pref.showNotificationOptions();
    // The controller is there once the sheet has been shown; the check guards the call below.
    ASSERT_TRUE(pref.notificationOptionsController());
    pref.notificationOptionsController()->help();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].fragment(), ComVantorel_FerloNotificationOptionsController::helpAnchor);
}

// The debug sheet's "Show Helper" shows the installed helper application;
// with no file manager on the bus to select it, its folder opens. The
// sheet stays up.
TEST_F(InfoTabLinksTest, TheDebugSheetShowsTheHelperApplication)
{
    Info& info = tab();
    info.showDebugOptions();
    ComVantorel_FerloDebugOptionsController& sheet = *info.debugOptionsController();
    QPushButton* show = sheet.sheet()->findChild<QPushButton*>(QStringLiteral("ShowHelperButton"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show, sheet.showHelperButton());
    UrlRecorder recorder({QStringLiteral("file")});
    show->click();
    // The folder that holds FerloHelper.app is opened, not the application itself.
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("Ferlo.prefPane/Contents/bin")))});
    EXPECT_TRUE(sheet.sheet()->isVisible());

    ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
    // With the bundle cleared there is no helper to find: the call reports false and the recorder
    // gets no second address.
    EXPECT_FALSE(sheet.showFerloHelper()) << "no helper installed, nothing shown";
    EXPECT_EQ(recorder.opened.size(), 1);
}

} // namespace
} // namespace panetest
