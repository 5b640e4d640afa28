#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;
class ComVantorel_FerloFileInfoTableView;

// The content of the file info panel: the rule chooser, a line that says
// how the chosen rule saw the file, the table of attributes, and a button
// that keeps the panel open as a tool window.
class ComVantorel_FerloFileInfoPanel : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFileInfoPanel(QWidget* parent = nullptr);

    QComboBox* rulePopUp() const { return rulePopUp_; }
    QLabel* statusLabel() const { return status_; }
    ComVantorel_FerloFileInfoTableView* table() const { return table_; }
    QToolButton* detachButton() const { return detach_; }

private:
    QComboBox* rulePopUp_;
    QLabel* status_;
    ComVantorel_FerloFileInfoTableView* table_;
    QToolButton* detach_;
};
