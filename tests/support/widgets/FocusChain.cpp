/*
 * Works out which widgets the keyboard reaches and in what order, and compares that with what the
 * window shows. tabChain() walks the real focus with synthetic Tab presses, tabStopsAsDrawn()
 * derives an order from positions alone, and moveFocusWithRealKey() sends keys from outside the
 * program. The walks change the application's focus and depend on the window being active.
 * isControl() decides which widgets must be reachable, and describe() names them in failures.
 */
#include "tests/support/widgets/FocusChain.h"

#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace ferlotest {

bool isControl(const QWidget* widget)
{
    // The parents are judged before the widget itself: the line edit inside a spin box would pass
    // the list of types below, but is ruled out here.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QLineEdit*>(up)
            || qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QAbstractScrollArea*>(up)
            || qobject_cast<const QTabBar*>(up))
            return false;
    // The base classes cover their kinds: radio and tool buttons are QAbstractButtons, and date
    // fields are QAbstractSpinBoxes.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTabBar*>(widget);
}

QString accessibleName(QWidget* widget)
{
    // This asks for the computed name, which can come from a button's text or a label, whereas
    // QWidget::accessibleName() returns only what was set by hand. Qt owns the interface, so it is
    // not deleted; without one the name is empty.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QString describe(const QWidget* widget)
{
    // The cast only satisfies the accessibility call, which takes a non-const object. A button
    // reads like QPushButton ok"OK".
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName() + QLatin1Char('"')
         + accessibleName(const_cast<QWidget*>(widget)) + QLatin1Char('"');
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    // The release goes to the widget that got the press, even when the press, as with Tab, has
    // already moved the focus elsewhere.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

QList<QWidget*> tabChain(QWidget* window)
{
    window->activateWindow();
    // Until the window is active, setFocus() only notes the wish and focusWidget() would not
    // follow it.
    EXPECT_TRUE(ferlotest::processEventsUntil([&] { return QApplication::activeWindow() == window; }));
    QWidget* first = window;
    // The focus chain is a ring that includes the window, so the search ends back at the window if
    // nothing in it takes Tab.
    do
        first = first->nextInFocusChain();
    while (first != window && !(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)));
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> chain;
    for (int step = 0; step < 200; ++step) {
        QWidget* focused = QApplication::focusWidget();
        // Stops, of A, B, C, A, at the second A and returns three widgets. A widget that keeps Tab
        // for itself ends the walk too, since the next look finds it again; 200 steps is the outer
        // limit.
        if (!focused || chain.contains(focused))
            break;
        chain.append(focused);
        pressKey(Qt::Key_Tab);
    }
    return chain;
}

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
    // The other direction: the loop above judged what Tab visits, this one looks for controls it
    // missed. findChildren() also finds widgets in dialogs owned by the window, hence the window()
    // test.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() || !isControl(widget))
            continue;
        // Tab enters a group of radio buttons at its checked one; arrows move within.
        const bool groupReached = qobject_cast<QRadioButton*>(widget) && std::any_of(chain.begin(), chain.end(), [&](QWidget* other) {
            // Buttons with the same parent are taken as one group, so a single one of them in the
            // chain is enough for the rest.
            return qobject_cast<QRadioButton*>(other) && other->parentWidget() == widget->parentWidget();
        });
        EXPECT_TRUE(chain.contains(widget) || groupReached) << where.toStdString() << ": Tab never reaches " << describe(widget).toStdString()
                                            << "\n  order: " << order.join(QStringLiteral(", ")).toStdString();
    }
}

QList<QWidget*> tabStopsAsDrawn(QWidget* within)
{
    const auto isPart = [within](const QWidget* widget) {
        // The climb stops below `within`, so a container that is itself a scroll area does not
        // turn all its contents into parts.
        for (const QWidget* up = widget->parentWidget(); up && up != within; up = up->parentWidget())
            if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up)
                || qobject_cast<const QLineEdit*>(up) || qobject_cast<const QAbstractScrollArea*>(up))
                return true;
        return false;
    };
    QList<QWidget*> stops;
    // A widget with a focus proxy hands the focus on to that other widget, so it is no stop
    // itself.
    for (QWidget* widget : within->findChildren<QWidget*>())
        if (widget->window() == within->window() && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && !isPart(widget))
            stops.append(widget);
    std::stable_sort(stops.begin(), stops.end(), [within](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(within, QPoint(0, 0));
        const QPoint pb = b->mapTo(within, QPoint(0, 0));
        // The left edge decides first: (10,50) comes before (200,10), and the upper one wins only
        // at equal x, (10,10) before (10,50). Both corners are mapped to `within`, as positions
        // relative to different parents cannot be compared.
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    return stops;
}

QString describeEach(const QList<QWidget*>& widgets)
{
    QStringList lines;
    for (const QWidget* widget : widgets)
        lines.append(widget ? describe(widget) : QStringLiteral("(none)"));
    return lines.join(QStringLiteral("\n    "));
}

QWidget* moveFocusWithRealKey(const QString& key)
{
    QWidget* start = QApplication::focusWidget();
    constexpr int mostSections = 8;
    for (int press = 0; press < mostSections; ++press) {
        auto* sections = qobject_cast<QDateTimeEdit*>(start);
        // Tab inside a date field first moves between sections: from the first of three, two
        // presses change the section and the third leaves. For other widgets the index stays at -1
        // and is not used.
        const int section = sections ? sections->currentSectionIndex() : -1;
        EXPECT_TRUE(RealInput::key(key));
        // A real key returns before its effect is seen, so the next press must wait for the focus
        // or the section to change.
        RealInput::waitFor(
            [&] {
                return QApplication::focusWidget() != start || (sections && sections->currentSectionIndex() != section);
            },
            5000);
        // A widget without sections gets one press, whether or not the focus moved; the caller
        // sees a stuck focus by getting the same widget back.
        if (QApplication::focusWidget() != start || !sections)
            break;
    }
    return QApplication::focusWidget();
}

} // namespace ferlotest
