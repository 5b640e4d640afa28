#pragma once

#include <QTableView>

// The sweeper's list. Rows are never selected: a click on a row's check
// box asks for that choice (with Ctrl, for every row), a click elsewhere on
// a row flips it, and Space does the check box's part for the current row.
// The context menu, offered only over a row, reveals the item.
class FerloSweeperTableView : public QTableView {
    Q_OBJECT

public:
    explicit FerloSweeperTableView(QWidget* parent = nullptr);

signals:
    // The check box of `row` was clicked; `allRows` when Ctrl was held.
    void checkboxClicked(int row, bool allRows);
    void rowClicked(int row);
    void revealRequested(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
