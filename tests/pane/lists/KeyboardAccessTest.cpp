#include "tests/pane/lists/PaneListsFixture.h"

#include "model/rules/Rule.h"
#include "pane/editor/FolderPickerController.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/shell/AlertHelper.h"
#include "pane/shell/DebugOptionsController.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/NotificationOptionsController.h"
#include "pane/shell/RuleController.h"
#include "pane/shell/SystemProfileController.h"
#include "pane/shell/TrashTab.h"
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

// What a keyboard user can operate. Parts of another control (a combo box's
// line edit, a line edit's clear button, a scroll area's bars) are reached
// through that control and are left out.
bool isControl(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QLineEdit*>(up)
            || qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QAbstractScrollArea*>(up)
            || qobject_cast<const QTabBar*>(up))
            return false;
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTabBar*>(widget);
}

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QString describe(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName() + QLatin1Char('"')
         + accessibleName(const_cast<QWidget*>(widget)) + QLatin1Char('"');
}

void pressKey(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The widgets Tab visits in `window`, in order, from its first focusable
// one until focus comes back to a widget already seen.
QList<QWidget*> tabChain(QWidget* window)
{
    window->activateWindow();
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == window; }));
    QWidget* first = window;
    do
        first = first->nextInFocusChain();
    while (first != window && !(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)));
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> chain;
    for (int step = 0; step < 200; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || chain.contains(focused))
            break;
        chain.append(focused);
        pressKey(Qt::Key_Tab);
    }
    return chain;
}

// Every enabled control of `window` is on its Tab chain and has a name for a
// screen reader (its text, its label's or its own accessible name).
void expectEveryControlReachableAndNamed(QWidget* window, const QString& where)
{
    const QList<QWidget*> chain = tabChain(window);
    QStringList order;
    for (QWidget* widget : chain) {
        order.append(describe(widget));
        if (isControl(widget)) {
            EXPECT_FALSE(accessibleName(widget).isEmpty()) << where.toStdString() << ": " << describe(widget).toStdString();
        }
        // A tool button shows an icon or a sign ("+", "\u2212"): its own name
        // and a tip say what it does.
        if (qobject_cast<QToolButton*>(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty() || widget->toolTip().isEmpty())
                << where.toStdString() << ": " << describe(widget).toStdString();
        }
    }
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() || !isControl(widget))
            continue;
        // Tab enters a group of radio buttons at its checked one; arrows move within.
        const bool groupReached = qobject_cast<QRadioButton*>(widget) && std::any_of(chain.begin(), chain.end(), [&](QWidget* other) {
            return qobject_cast<QRadioButton*>(other) && other->parentWidget() == widget->parentWidget();
        });
        EXPECT_TRUE(chain.contains(widget) || groupReached) << where.toStdString() << ": Tab never reaches " << describe(widget).toStdString()
                                            << "\n  order: " << order.join(QStringLiteral(", ")).toStdString();
    }
}

// Alt+letter of the visible buttons and labelled fields of `window` picks one
// control each: a letter used twice only moves the focus between them.
void expectNoMnemonicUsedTwice(QWidget* window, const QString& where)
{
    QHash<QKeySequence, QString> owners;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible())
            continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            text = label->text();
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(owners.contains(key)) << where.toStdString() << ": " << key.toString().toStdString() << " of \""
                                           << text.toStdString() << "\" and \"" << owners.value(key).toStdString()
                                           << '"';
        owners.insert(key, text);
    }
}

// The whole settings window (folder lists installed) on Qt's offscreen
// platform, as a keyboard and screen-reader user meets it.
class KeyboardAccessTest : public PaneListsFixture {
protected:
    void SetUp() override
    {
        PaneListsFixture::SetUp();
        window()->resize(800, 560);
        window()->show();
    }

    QWidget* window() const { return pref->tabView()->window(); }

    struct Sheet {
        const char* name;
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
                 ComVantorel_FerloRuleController& editor = test.lists->pane().ruleController();
                 editor.runForWindow(test.window(), test.inbox, ComVantorel_FerloRule::initWithName(QStringLiteral("Sort")),
                                     {});
                 return editor.sheet();
             },
             true},
        };
    }

    // Opens the sheet and waits until it has the keyboard.
    QDialog* openSheet(const Sheet& sheet)
    {
        QDialog* dialog = sheet.open(*this);
        EXPECT_TRUE(dialog && dialog->isVisible()) << sheet.name;
        if (dialog) {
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
        QPointer<QDialog> dialog = openSheet(sheet);
        ASSERT_TRUE(dialog) << sheet.name;
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal) << sheet.name;
        EXPECT_EQ(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr, window()) << sheet.name;
        EXPECT_FALSE(accessibleName(dialog).isEmpty()) << sheet.name;
        expectEveryControlReachableAndNamed(dialog, QString::fromLatin1(sheet.name));
        expectNoMnemonicUsedTwice(dialog, QString::fromLatin1(sheet.name));

        pressKey(Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << sheet.name << ": Escape leaves it open";
        EXPECT_TRUE(!dialog || dialog->result() == QDialog::Rejected) << sheet.name;
        QCoreApplication::processEvents();

        dialog = openSheet(sheet);
        ASSERT_TRUE(dialog) << sheet.name << ": it does not open again after Escape";
        pressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        if (sheet.returnAccepts) {
            EXPECT_TRUE(!dialog || !dialog->isVisible()) << sheet.name << ": Return leaves it open";
        }
        if (dialog && dialog->isVisible())
            dialog->reject();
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
    name->setText(QStringLiteral("Sort more"));
    pressKey(Qt::Key_Escape);
    auto* question = dialog->findChild<QMessageBox*>(ComVantorel_FerloAlertHelper::alertObjectName);
    ASSERT_TRUE(question);
    EXPECT_TRUE(dialog->isVisible());

    // "Continue Editing" keeps the edit; a second Escape asks again and
    // "Discard Changes" ends the editor, which then opens anew.
    question->buttons().at(1)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Sort more"));
    dialog->activateWindow();
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == dialog; }));
    name->setFocus();
    pressKey(Qt::Key_Escape);
    question = nullptr;
    for (auto* box : dialog->findChildren<QMessageBox*>(ComVantorel_FerloAlertHelper::alertObjectName))
        if (box->isVisible())
            question = box;
    ASSERT_TRUE(question);
    question->buttons().at(0)->click();
    ferlotest::processEventsUntil([&] { return !dialog; });
    EXPECT_FALSE(editor.sheet());
    EXPECT_TRUE(openSheet(rule));
}

} // namespace
