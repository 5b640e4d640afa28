/*
 * Drives the settings window and its sheets by keyboard, and checks that controls are reached by
 * Tab, have an accessible name and share no mnemonic. sheets() tells how a sheet is opened;
 * openSheet() opens it and waits until it is the active window, which has to happen before a key
 * is pressed. One test walks the window's tabs, one opens each sheet twice to end it by Escape and
 * then by Return, and one takes the rule editor's question about unsaved edits through both
 * answers. Sheets are held in a QPointer there, as they may be deleted while events run.
 */
#include "tests/pane/lists/PaneListsFixture.h"

#include "model/rules/Rule.h"
#include "pane/editor/FolderPickerController.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/shell/DebugOptionsController.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/NotificationOptionsController.h"
#include "pane/editor/RuleController.h"
#include "pane/shell/SystemProfileController.h"
#include "pane/shell/TrashTab.h"
#include "platform/ui/MessageBoxAlertService.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

using Pref = ComVantorel_FerloPref;
using ferlotest::accessibleName;
using ferlotest::expectEveryControlReachableAndNamed;
using ferlotest::pressKey;

// Alt+letter of the visible buttons and labelled fields of `window` picks one
// control each: a letter used twice only moves the focus between them.
void expectNoMnemonicUsedTwice(QWidget* window, const QString& where)
{
    // Maps each shortcut to the text of the control that last claimed it, so a failure can name
    // both controls.
    QHash<QKeySequence, QString> owners;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Sheets are children of the window as well, so findChildren() returns their controls too;
        // their letters do not compete with the window's. Hidden controls, such as those of the
        // other tabs, are left out for the same reason.
        if (widget->window() != window || !widget->isVisible())
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            text = label->text();
        // "&Name" gives Alt+N, while a text without a mnemonic gives an empty sequence. The text
        // also stays empty for widgets that are neither a button nor a label with a buddy.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(owners.contains(key)) << where.toStdString() << ": " << key.toString().toStdString() << " of \""
                                           << text.toStdString() << "\" and \"" << owners.value(key).toStdString()
                                           << '"';
        owners.insert(key, text);
    }
}

QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    // Records the failure without leaving the function, which has to return something: the first
    // button, or null if the box has none. The text is compared exactly.
    ADD_FAILURE() << "no button " << text.toStdString();
    return box->buttons().value(0);
}

// The whole settings window (folder lists installed) on Qt's offscreen
// platform, as a keyboard and screen-reader user meets it.
class KeyboardAccessTest : public PaneListsFixture {
protected:
    void SetUp() override
    {
        PaneListsFixture::SetUp();
        window()->resize(800, 560);
        // Widgets of a window that is not shown count as invisible and cannot take the focus, so
        // the checks need it on screen.
        window()->show();
    }

    QWidget* window() const { return pref->tabView()->window(); }

    struct Sheet {
        const char* name;
        // Gets the running test as its argument, so the lambdas capture nothing and sheets() can
        // be static.
        std::function<QDialog*(KeyboardAccessTest&)> open;
        bool returnAccepts; // Return ends it through its default button
    };

    static QList<Sheet> sheets()
    {
        return {
            {"folder picker",
             [](KeyboardAccessTest& test) {
                 test.pref->openFile(test.base + QStringLiteral("/Desk.ferlorules"));
                 return test.pref->folderPickerController()->window();
             },
             true},
            {"notification options",
             [](KeyboardAccessTest& test) {
                 test.pref->showNotificationOptions();
                 return test.pref->notificationOptionsController()->sheet();
             },
             true},
            {"system profile",
             [](KeyboardAccessTest& test) {
                 test.pref->infoTab()->showSystemProfile();
                 return test.pref->infoTab()->systemProfileController()->sheet();
             },
             true},
            {"debug options",
             [](KeyboardAccessTest& test) {
                 test.pref->infoTab()->showDebugOptions();
                 return test.pref->infoTab()->debugOptionsController()->sheet();
             },
             true},
            {"rule editor",
             [](KeyboardAccessTest& test) {
                 // This entry must stay the last one: the test of the edited name picks the rule
                 // editor with sheets().last().
                 ComVantorel_FerloRuleController& editor = test.lists->pane().ruleController();
                 editor.runForWindow(test.window(), test.inbox, ComVantorel_FerloRule::initWithName(QStringLiteral("Sort")),
                                     {});
                 return editor.sheet();
             },
             // A new rule's rows are empty: Return asks to fill them in.
             false},
        };
    }

    // Opens the sheet and waits until it has the keyboard.
    QDialog* openSheet(const Sheet& sheet)
    {
        QDialog* dialog = sheet.open(*this);
        // Reported without leaving, as the function returns a value. The dialog may therefore be
        // null, and callers check it before use.
        EXPECT_TRUE(dialog && dialog->isVisible()) << sheet.name;
        if (dialog) {
            // Activation arrives through the event loop; a key pressed before that could go to the
            // window behind the sheet.
            EXPECT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == dialog; }))
                << sheet.name;
        }
        return dialog;
    }
};

TEST_F(KeyboardAccessTest, TabReachesEveryControlOfEveryTabAndEachHasAName)
{
    for (const QString& tab : {Pref::foldersTabIdentifier, Pref::trashTabIdentifier, Pref::infoTabIdentifier}) {
        ASSERT_TRUE(pref->selectTabWithIdentifier(tab));
        // Switched on, the Trash limits show and enable their fields and choices.
        if (tab == Pref::trashTabIdentifier) {
            // click() rather than setChecked(), which would not emit clicked(), so the boxes act
            // as they do for a user. Those already on are left alone, as a click would switch them
            // off.
            for (QCheckBox* box : pref->trashTab()->findChildren<QCheckBox*>())
                if (!box->isChecked())
                    box->click();
        }
        expectEveryControlReachableAndNamed(window(), tab);
        expectNoMnemonicUsedTwice(window(), tab);
    }
}

TEST_F(KeyboardAccessTest, EverySheetIsModalToTheWindowReachableByTabAndEndsWithEscapeOrReturn)
{
    for (const Sheet& sheet : sheets()) {
        // The pointer turns null when closing deletes the sheet, which is why the checks after a
        // key press accept either a null or a hidden dialog.
        QPointer<QDialog> dialog = openSheet(sheet);
        ASSERT_TRUE(dialog) << sheet.name;
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal) << sheet.name;
        // The sheet's parent may be a widget inside the window, so the parent's top-level window
        // is compared.
        EXPECT_EQ(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr, window()) << sheet.name;
        EXPECT_FALSE(accessibleName(dialog).isEmpty()) << sheet.name;
        expectEveryControlReachableAndNamed(dialog, QString::fromLatin1(sheet.name));
        expectNoMnemonicUsedTwice(dialog, QString::fromLatin1(sheet.name));

        pressKey(Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << sheet.name << ": Escape leaves it open";
        EXPECT_TRUE(!dialog || dialog->result() == QDialog::Rejected) << sheet.name;
        QCoreApplication::processEvents();

        // Opened a second time for Return, which also shows that ending by Escape left nothing
        // behind that blocks the sheet.
        dialog = openSheet(sheet);
        ASSERT_TRUE(dialog) << sheet.name << ": it does not open again after Escape";
        pressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        if (sheet.returnAccepts) {
            EXPECT_TRUE(!dialog || !dialog->isVisible()) << sheet.name << ": Return leaves it open";
        }
        // No sheet may stay open into the next turn, where another one has to become the active
        // window.
        if (dialog && dialog->isVisible())
            dialog->reject();
        // The rule editor is still telling that its rows are empty.
        if (dialog && dialog->isVisible())
            lists->pane().ruleController().cancelRuleSheet();
        QCoreApplication::processEvents();
    }
}

TEST_F(KeyboardAccessTest, EscapeInTheRuleEditorAsksBeforeDroppingAnEditedName)
{
    ComVantorel_FerloRuleController& editor = lists->pane().ruleController();
    const Sheet rule = sheets().last();
    QPointer<QDialog> dialog = openSheet(rule);
    ASSERT_TRUE(dialog);
    auto* name = dialog->findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    // The sheet opened with the name "Sort". Without an edit Escape ends the editor at once, as
    // the test above expects; this change is what brings up the question.
    name->setText(QStringLiteral("Sort more"));
    pressKey(Qt::Key_Escape);
    auto* question = dialog->findChild<QMessageBox*>(platform::ui::MessageBoxAlertService::objectName);
    ASSERT_TRUE(question);
    EXPECT_TRUE(dialog->isVisible());

    // "Continue Editing" keeps the edit; a second Escape asks again and
    // "Discard Changes" ends the editor, which then opens anew.
    buttonNamed(question, QStringLiteral("Continue Editing"))->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Sort more"));
    // The question had the keyboard, so the sheet and its name field are made active again before
    // the second Escape.
    dialog->activateWindow();
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == dialog; }));
    name->setFocus();
    pressKey(Qt::Key_Escape);
    // The answered question may still be a child of the dialog, so the visible box is taken
    // instead of the first one found.
    question = nullptr;
    for (auto* box : dialog->findChildren<QMessageBox*>(platform::ui::MessageBoxAlertService::objectName))
        if (box->isVisible())
            question = box;
    ASSERT_TRUE(question);
    buttonNamed(question, QStringLiteral("Discard Changes"))->click();
    // Waits until the sheet is really deleted; the checks after it then ask the editor itself.
    ferlotest::processEventsUntil([&] { return !dialog; });
    EXPECT_FALSE(editor.sheet());
    EXPECT_TRUE(openSheet(rule));
}

} // namespace
