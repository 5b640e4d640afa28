#pragma once

#include "platform/ui/Flicker.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace platform::ui {

// Small on/off buttons in rows, any number of them on at once: the days or
// months a menu item offers as its view. Every button takes the focus and
// is named by its title until setAccessibleNames() names it otherwise. The
// grid hands its focus to the first button, and the arrow keys move it
// between buttons (inside a menu Tab belongs to the menu); an arrow that
// would leave the grid is left to the grid's container.
//
// Only a click or a key on a button announces anything (toggled()); the
// selection set from code never does. While toggled() is handled the grid
// tells how the button was worked: by a press of the pointer
// (receivedMouseDown) or with the keyboard on a focused button (keyCell);
// a toggle with neither (a screen reader's press) may be shown with a
// flicker of the button (flickerCell).
class ToggleGrid : public QWidget {
    Q_OBJECT

public:
    ToggleGrid(const QStringList& titles, int columns, QWidget* parent = nullptr);

    int count() const { return int(cells_.count()); }
    QAbstractButton* cell(int index) const { return cells_.value(index); }
    // One name per button, in order; missing ones keep the title.
    void setAccessibleNames(const QStringList& names);

    // The indexes of the buttons that are on, ascending.
    QList<int> selectedIndexes() const;
    // Exactly these buttons on; indexes out of range are ignored.
    void setSelectedIndexes(const QList<int>& indexes);
    void clearSelection() { setSelectedIndexes({}); }

    // Whether the toggle being announced came from a press of the pointer.
    bool receivedMouseDown() const { return mouseDown_; }
    // The button with the keyboard focus (null when none has it).
    QAbstractButton* keyCell() const;

    // Shows the button at `index` pressed and released a few times, while
    // the buttons stop following the pointer; then `done` runs. A former
    // flicker ends first.
    void flickerCell(int index, std::function<void()> done);
    // The flicker running; null when none runs.
    Flicker* flicker() const { return flicker_; }

signals:
    // The user turned the button at `index` on or off.
    void toggled(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool moveFocus(QObject* watched, QEvent* event);

    QList<QAbstractButton*> cells_;
    QPointer<Flicker> flicker_;
    int columns_ = 1;
    bool mouseDown_ = false;
};

} // namespace platform::ui
