#pragma once

#include <QTableView>

// A picker's table: whole rows selected one at a time, the columns sharing
// the width, each row as tall as its wrapped text
// (ComVantorel_FerloPickerRowDelegate). A double click or Enter on a row
// picks it (rowPicked).
class ComVantorel_FerloPickerTableView : public QTableView {
    Q_OBJECT

public:
    explicit ComVantorel_FerloPickerTableView(QWidget* parent = nullptr);

    // Measures every row again (after rows arrived or the width changed).
    void updateRowHeights();

signals:
    void rowPicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
