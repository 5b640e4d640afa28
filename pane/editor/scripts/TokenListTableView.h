#pragma once

#include <QTableView>

// A table of the script attribute list: rows are selected whole and
// reordered by dragging them within the table. The model moves the rows
// when they are dropped, so the drag itself never removes its source rows
// (a table view in internal-move mode would otherwise remove them again).
class ComVantorel_FerloTokenListTableView : public QTableView {
    Q_OBJECT

public:
    explicit ComVantorel_FerloTokenListTableView(QWidget* parent = nullptr);

    // The first selected row; -1 without a selection.
    int selectedRow() const;
    void selectRows(int first, int count);

    QSize sizeHint() const override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
