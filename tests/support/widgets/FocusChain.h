#pragma once

#include <QList>
#include <QString>

#include <Qt>

class QWidget;

namespace ferlotest {

// What a keyboard user can operate. Parts of another control (a combo box's
// line edit, a line edit's clear button, a scroll area's bars) are reached
// through that control and are left out.
bool isControl(const QWidget* widget);
// The name a screen reader reads for `widget`.
QString accessibleName(QWidget* widget);
// Class, object name and accessible name, for failure messages.
QString describe(const QWidget* widget);
// Sends a press and release of `key` to the focused widget.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The widgets Tab visits in `window`, in order, from its first focusable
// one until focus comes back to a widget already seen.
QList<QWidget*> tabChain(QWidget* window);
// Every enabled control of `window` is on its Tab chain and has a name for
// a screen reader (its text, its label's or its own accessible name); a
// tool button also has its own name and a tip.
void expectEveryControlReachableAndNamed(QWidget* window, const QString& where);

// The shown, enabled widgets of `within` that take the focus with Tab
// themselves (not parts of another control, such as a combo box's line
// edit or a scroll area's viewport), in the order they are drawn: left to
// right, an upper one first where they share a column.
QList<QWidget*> tabStopsAsDrawn(QWidget* within);
// describe() of each, one a line, for failure messages.
QString describeEach(const QList<QWidget*>& widgets);
// Presses `key` ("Tab", "shift+Tab") with real input (xdotool) until the
// focus leaves the focused widget, and answers where it went. A date or
// time field takes a press for each of its sections first, as Qt's do.
QWidget* moveFocusWithRealKey(const QString& key);

} // namespace ferlotest
