// A new user writes a rule with the keyboard alone, on Qt's X platform
// under Xvfb with real keys (xdotool) and a screen reader's view (AT-SPI):
// "Extension is csv" and "Add Tags data", every control of the sheet
// reached by Tab in the order it is drawn and read by a name, the rule
// saved with Enter and read back as a rules file gives it. Pictures of the
// steps go to <build>/screens/editor-keyboard.

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/support/widgets/AccessibilityTree.h"
#include "tests/support/widgets/AccessibleFocusListener.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/RealInput.h"

#include "pane/editor/preview/SheetPreview.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/editor/rowviews/SimpleRowContent.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

using namespace sheettest;
using ferlotest::AccessibleNode;
using ferlotest::RealInput;
using platform::Value;

namespace {

constexpr const char* childVariable = "FERLO_RULE_SHEET_KEYBOARD_ONLY_CHILD";
const QString area = QStringLiteral("editor-keyboard");

class RuleSheetKeyboardOnlyXvfbTest : public SheetTest {
protected:
    static QString shotPath(const QString& shot)
    {
        return ferlotest::screensFolder() + QStringLiteral("/%1/%2-1x.png").arg(area, shot);
    }
    void shoot(const QString& shot)
    {
        settle(10);
        QDir().mkpath(ferlotest::screensFolder() + QLatin1Char('/') + area);
        EXPECT_TRUE(sheet().screen()->grabWindow(sheet().winId()).save(shotPath(shot), "PNG")) << shot.toStdString();
    }

    static QWidget* press(const QString& key) { return ferlotest::moveFocusWithRealKey(key); }

    // Tab until the focus is on `target`, at most `bound` presses.
    static bool tabTo(QWidget* target, int bound = 12)
    {
        for (int step = 0; step < bound && QApplication::focusWidget() != target; ++step)
            press(QStringLiteral("Tab"));
        return QApplication::focusWidget() == target;
    }

    // Opens a pop-up with Space, types `item` and takes it with Return; a
    // pop-up that already shows it is left as it is.
    static bool chooseWithKeys(QComboBox* popUp, const QString& item)
    {
        if (popUp->currentText() == item)
            return true;
        if (!RealInput::key(QStringLiteral("space"))
            || !RealInput::waitFor([popUp] { return popUp->view()->isVisible(); }))
            return false;
        return RealInput::type(item) && RealInput::key(QStringLiteral("Return"))
            && RealInput::waitFor([popUp, item] { return !popUp->view()->isVisible() && popUp->currentText() == item; },
                                  10000);
    }

    // What the sheet shows, in the order a reader takes it: the name and the
    // note, how the conditions combine, each row's controls, the preview,
    // Help, Cancel and OK.
    QList<QWidget*> drawnOrder()
    {
        QList<QWidget*> order{sheet().nameField(), sheet().noteButton(), sheet().operatorPopUp()};
        for (Row* row : conditionRows() + actionRows())
            order += ferlotest::tabStopsAsDrawn(row->rowView());
        order += ferlotest::tabStopsAsDrawn(editor.preview()->statusBar());
        order += QList<QWidget*>{sheet().helpButton(), sheet().cancelButton(), sheet().okButton()};
        order.removeIf([](QWidget* widget) { return !widget->isVisible() || !widget->isEnabled(); });
        return order;
    }

    // Tab from the name field round the sheet back to it, a screen reader
    // hearing each control the focus reaches by that control's name.
    QList<QWidget*> tabRound(ferlotest::AccessibleFocusListener& listener)
    {
        sheet().nameField()->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(RealInput::waitFor([this] { return sheet().nameField()->hasFocus(); }));
        QList<QWidget*> walked{sheet().nameField()};
        for (int step = 0; step < 60; ++step) {
            const int before = listener.heard();
            QWidget* now = press(QStringLiteral("Tab"));
            ferlotest::expectFocusHeardAs(listener, before, now,
                                          QStringLiteral("Tab from ") + ferlotest::describe(walked.last()));
            if (!now || now == sheet().nameField())
                break;
            walked.append(now);
        }
        return walked;
    }

    // Every control Tab reached is on the screen reader's side by its name,
    // where the control is drawn.
    static void expectReadByName(const AccessibleNode& tree, const QList<QWidget*>& controls)
    {
        for (QWidget* control : controls) {
            const QString name = ferlotest::accessibleName(control);
            EXPECT_FALSE(name.isEmpty()) << ferlotest::describe(control).toStdString();
            const QRect drawn(RealInput::screenPoint(control, QPoint(0, 0)),
                              RealInput::screenPoint(control, QPoint(control->width(), control->height())));
            EXPECT_TRUE(tree.find([&](const AccessibleNode& node) {
                return node.name == name && node.extents.intersects(drawn);
            })) << "AT-SPI has no object named \"" << name.toStdString() << "\" where "
                << ferlotest::describe(control).toStdString() << " is drawn";
        }
    }

    // The two top rows of pixels of `control`'s frame, as the X server shows them.
    QImage topEdgeOf(QWidget* control)
    {
        settle(10);
        const QPoint at = control->mapTo(&sheet(), QPoint(0, 0));
        return sheet().screen()->grabWindow(sheet().winId(), at.x(), at.y(), control->width(), 2).toImage();
    }

    // A screen reader finds the focus on `control`, by its name.
    void writeTheRule();
};

void RuleSheetKeyboardOnlyXvfbTest::writeTheRule()
{
    ferlotest::AccessibilityTree reader;
    ASSERT_TRUE(reader.start()) << reader.errorString().toStdString();
    ferlotest::AccessibleFocusListener listener(reader);
    ASSERT_TRUE(listener.start()) << reader.errorString().toStdString();
    openWithKeyboard(ruleWith(QString(), {}, {}));
    shoot(QStringLiteral("1-new-rule"));

    // The name first.
    sheet().nameField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RealInput::waitFor([this] { return sheet().nameField()->hasFocus(); }));
    ASSERT_TRUE(RealInput::type(QStringLiteral("CSV files")));
    ASSERT_TRUE(RealInput::waitFor([this] { return sheet().nameField()->text() == QLatin1String("CSV files"); }));

    // The condition: Extension, is, csv.
    Row* condition = conditionRows().front();
    auto* content = condition->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(tabTo(content->attributePopUp()));
    ASSERT_TRUE(chooseWithKeys(content->attributePopUp(), QStringLiteral("Extension")));
    ASSERT_TRUE(tabTo(content->operatorPopUp(), 1));
    ASSERT_TRUE(chooseWithKeys(content->operatorPopUp(), QStringLiteral("is")));
    QLineEdit* value = content->valueArea()->stringField();
    ASSERT_TRUE(value);
    ASSERT_TRUE(tabTo(value, 1));
    ASSERT_TRUE(RealInput::type(QStringLiteral("csv")));
    ASSERT_TRUE(RealInput::waitFor([value] { return value->text() == QLatin1String("csv"); }));
    shoot(QStringLiteral("2-condition"));

    // The action: Add Tags, then the tag right after it.
    Row* action = actionRows().front();
    QComboBox* kind = action->actionContent()->kindPopUp();
    ASSERT_TRUE(tabTo(kind, 3)) << "from the value past minus and plus";
    ASSERT_TRUE(chooseWithKeys(kind, QStringLiteral("Add Tags")));
    settle(10);
    shoot(QStringLiteral("3-add-tags"));
    ComVantorel_FerloRowTagField* tags = action->actionContent()->valueArea()->tagField();
    ASSERT_TRUE(tags);
    EXPECT_EQ(press(QStringLiteral("Tab")), tags) << "Tab after the action pop-up went to "
                                                  << ferlotest::describeEach({QApplication::focusWidget()}).toStdString();
    ASSERT_TRUE(tags->hasFocus());
    ferlotest::expectFocusReadAs(reader, tags);
    ASSERT_TRUE(RealInput::type(QStringLiteral("data")));
    ASSERT_TRUE(RealInput::waitFor([tags] { return tags->typedText() == QLatin1String("data"); }));
    shoot(QStringLiteral("4-tag-typed"));
    const QImage focusedEdge = topEdgeOf(tags);
    press(QStringLiteral("Tab"));
    EXPECT_NE(topEdgeOf(tags), focusedEdge) << "the tag field shows no focus ring";
    EXPECT_EQ(tags->tagNames(), QStringList{QStringLiteral("data")});
    EXPECT_FALSE(action->rowView()->removeButton()->isEnabled()) << "the only action cannot go";
    EXPECT_EQ(QApplication::focusWidget(), action->rowView()->addButton());
    // And back into it with Shift+Tab.
    EXPECT_EQ(press(QStringLiteral("shift+Tab")), tags);
    ferlotest::expectFocusReadAs(reader, tags);

    // Round the whole sheet: every control once, as drawn, each heard by
    // its name, and read by AT-SPI where it is drawn.
    const QList<QWidget*> walked = tabRound(listener);
    const QList<QWidget*> drawn = drawnOrder();
    EXPECT_EQ(walked, drawn) << "Tab went\n    " << ferlotest::describeEach(walked).toStdString() << "\n  drawn:\n    "
                             << ferlotest::describeEach(drawn).toStdString();
    shoot(QStringLiteral("5-round-trip"));
    const std::optional<AccessibleNode> tree = reader.readOwnApplication();
    ASSERT_TRUE(tree) << reader.errorString().toStdString();
    expectReadByName(*tree, walked);

    // Enter is OK, from the name field the round ended on.
    ASSERT_TRUE(RealInput::key(QStringLiteral("Return")));
    ASSERT_TRUE(RealInput::waitFor([this] { return handled == 1; })) << askedTexts().join(u'\n').toStdString();
    ASSERT_TRUE(finished);
    const RulePtr back = stored(finished);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), QStringLiteral("CSV files"));
    ASSERT_EQ(back->criteriaList().size(), 1u);
    const QString format = back->criteriaList().front()->predicateFormat();
    EXPECT_TRUE(format.contains(QStringLiteral("extension")) && format.contains(QStringLiteral("\"csv\"")))
        << format.toStdString();
    ASSERT_EQ(back->actionList().size(), 1u);
    EXPECT_EQ(back->actionList().front()->name(), QStringLiteral("addtag"));
    QStringList saved;
    for (const Value& tag : back->actionList().front()->parameter().toArray())
        saved.append(tag.toString());
    EXPECT_EQ(saved, QStringList{QStringLiteral("data")});
}

TEST_F(RuleSheetKeyboardOnlyXvfbTest, ARuleWrittenWithTheKeyboardAloneReachesEveryControlByNameAndIsSaved)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        ferlotest::AccessibilityTree::enableForChildren();
    ferlotest::runWithRealInput(
        childVariable, [this] { writeTheRule(); },
        QStringLiteral("RuleSheetKeyboardOnlyXvfbTest.ARuleWrittenWithTheKeyboardAloneReachesEveryControlByNameAndIsSaved"));
}

} // namespace
