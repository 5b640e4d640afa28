/*
 * Exercises the application and workflow pop-up controllers and the binding that shows a
 * controller in a combo box or a tool button. The controller tests set a list and a value, then
 * compare the menu's shape, in which separators appear as "-" and count as positions. A panel
 * runner answers in place of a file dialog where a test needs a chosen file. The binding tests act
 * on the widget as a user would and wait for the controller's answer to come back to it.
 */
#include "pane/common/pickers/AppPopUpController.h"
#include "tests/support/TestSupport.h"
#include "pane/common/pickers/AutomatorPopUpController.h"
#include "pane/common/pickers/PopUpButtonBinding.h"

#include "model/files/AppData.h"
#include "model/files/DefaultAppData.h"
#include "pemmet/FileAlias.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using platform::Value;

// The local QFile closes and flushes as it goes out of scope, so the text is on disk once the
// caller has the path. EXPECT is used because ASSERT needs a function returning void.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
}

// "Viewer" gives Viewer.desktop with Name=Viewer, so a test can tell the entry's name from its
// file name.
QString desktopEntry(const QTemporaryDir& dir, const QString& name)
{
    return writeFile(dir, name + QStringLiteral(".desktop"),
                     "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n");
}

// "Default Application" first, then the applications of the rules; a null
// value selects the default; "Other…" takes the desktop entry chosen.
TEST(AppPopUpControllerTest, DefaultApplicationComesFirstAndStandsForNull)
{
    QTemporaryDir dir;
    ComVantorel_FerloAppPopUpController controller;
    // The same object is quick item, source of the default title and expected result for null, so
    // all three comparisons agree.
    const auto standard = ComVantorel_FerloAppData::defaultAppData();
    controller.setQuickList({Value(standard)});
    controller.setDefaultItemTitle(standard->name());
    controller.setObjectList({Value(ComVantorel_FerloAppData::appDataWithPath(desktopEntry(dir, "Viewer")))});
    controller.setAttached(true);
    controller.setObjectValue(Value());
    EXPECT_EQ(controller.menu().shape(), (QStringList{standard->name(), "-", "Viewer", "-", "Other\u2026"}));
    EXPECT_EQ(controller.objectValue().as<ComVantorel_FerloAppData>(), standard);

    QList<ComVantorel_FerloOpenPanel::Request> requests;
    const QString editor = desktopEntry(dir, "Editor");
    // Records the request before answering, so the test can check afterwards what the panel was
    // asked for.
    controller.setPanelRunner([&](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        requests.append(request);
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({editor, 0});
    });
    // Positions in the shape match positions in the menu: "Other…" is entry 4 of the five,
    // counting both separators.
    controller.chooseItem(controller.menu().at(controller.menu().shape().indexOf("Other\u2026")).value);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.first().suffixes, QStringList{"desktop"});
    EXPECT_FALSE(requests.first().chooseDirectories);
    EXPECT_EQ(controller.objectValue().as<ComVantorel_FerloAppData>()->name(), QStringLiteral("Editor"));
    // Editor has joined the menu although setObjectList was given only Viewer.
    EXPECT_EQ(controller.menu().shape(), (QStringList{standard->name(), "-", "Editor", "Viewer", "-", "Other\u2026"}));
}

// The stored workflow shows by its file name and stays, disabled, once gone.
TEST(AutomatorPopUpControllerTest, StoredWorkflowShowsEvenWhenGone)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("Resize.workflow"), "x");
    const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path);
    ASSERT_TRUE(alias);
    ComVantorel_FerloAutomatorPopUpController controller;
    controller.setAttached(true);
    controller.setObjectValue(Value(alias));
    EXPECT_EQ(controller.menu().shape(), (QStringList{"Resize.workflow", "-", "Other\u2026"}));
    EXPECT_TRUE(controller.menu().at(0).enabled);
    // The menu shows just the file name; the tool tip carries the full path.
    EXPECT_EQ(controller.toolTip(), path);
    QFile::remove(path);
    // The menu is rebuilt explicitly after the file is removed; the test does not expect the
    // controller to notice the removal by itself.
    controller.loadPopUp();
    controller.resetObjectValue();
    EXPECT_FALSE(controller.menu().at(0).enabled);
    // Entry 2 is "Other…". No panel runner is set here, and the stored alias must survive the
    // choice.
    controller.chooseItem(controller.menu().at(2).value);
    EXPECT_EQ(controller.objectValue().as<ComVantorel_PemmetFileAlias>(), alias);
}

// A combo box shows the controller's menu; choosing the chooser leaves the
// value's row selected once the cancelled panel is gone.
TEST(PopUpButtonBindingTest, ComboBoxFollowsTheController)
{
    ComVantorel_FerloAutomatorPopUpController controller;
    QComboBox comboBox;
    // The binding attaches the controller; setAttached is not called in this test.
    new ComVantorel_FerloPopUpButtonBinding(controller, comboBox);
    EXPECT_TRUE(controller.isAttached());
    controller.setObjectValue(Value());
    EXPECT_EQ(comboBox.count(), 3);
    EXPECT_EQ(comboBox.currentText(), QStringLiteral("No workflow selected"));
    // Changing the index in code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is emitted by hand.
    comboBox.setCurrentIndex(2);
    emit comboBox.activated(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return comboBox.currentIndex() == 0; }, ferlotest::generousWaitMs));
}

} // namespace

namespace {

// A tool button's drop-down menu shows the same menu; a chosen item becomes
// the value and the button's text.
TEST(PopUpButtonBindingTest, ToolButtonFollowsTheController)
{
    ComVantorel_FerloPopUpController controller;
    controller.setObjectList({platform::Value("Alpha"), platform::Value("Beta")});
    QToolButton button;
    new ComVantorel_FerloPopUpButtonBinding(controller, button);
    controller.setObjectValue(platform::Value());
    EXPECT_EQ(button.text(), QStringLiteral("No item selected"));
    ASSERT_TRUE(button.menu());
    // The action is looked up by its text, so the test does not depend on where the menu places
    // it.
    QAction* beta = nullptr;
    for (QAction* action : button.menu()->actions())
        if (action->text() == QStringLiteral("Beta"))
            beta = action;
    ASSERT_TRUE(beta);
    beta->trigger();
    // The button's text may change only after events are processed, hence the wait before the
    // value is compared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.text() == QStringLiteral("Beta"); }, ferlotest::generousWaitMs));
    EXPECT_EQ(controller.objectValue(), platform::Value("Beta"));
}

} // namespace
