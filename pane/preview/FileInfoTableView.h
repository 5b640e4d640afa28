#pragma once

#include <QTableView>

// The table of the file info panel: whole rows are current, arrows move
// through them, Copy puts the current row's value on the clipboard, and Tab
// leaves the table for the next control instead of walking its cells.
class ComVantorel_FerloFileInfoTableView : public QTableView {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFileInfoTableView(QWidget* parent = nullptr);

    // The value of the current row as text (tags joined with ", ").
    QString currentValueText() const;
    void copyCurrentValue() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
