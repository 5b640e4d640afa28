#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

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
// selection set from code never does.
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

signals:
    // The user turned the button at `index` on or off.
    void toggled(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QAbstractButton*> cells_;
    int columns_ = 1;
};

} // namespace platform::ui
