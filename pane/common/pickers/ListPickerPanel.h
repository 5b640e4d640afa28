#pragma once

#include <QWidget>

class QAbstractItemModel;
class QLineEdit;
class QProgressBar;
class ComVantorel_FerloPickerTableView;

// What a list picker's popover shows: a search field over the table and a
// busy indicator while the list still loads.
class ComVantorel_FerloListPickerPanel : public QWidget {
    Q_OBJECT

public:
    ComVantorel_FerloListPickerPanel(QAbstractItemModel* model, bool showHeader, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return searchField_; }
    ComVantorel_FerloPickerTableView* table() const { return table_; }
    QProgressBar* busyIndicator() const { return busy_; }
    void setBusy(bool busy);

private:
    QLineEdit* searchField_;
    ComVantorel_FerloPickerTableView* table_;
    QProgressBar* busy_;
};
