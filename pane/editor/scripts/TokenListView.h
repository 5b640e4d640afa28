#pragma once

#include <QWidget>

class ComVantorel_FerloTokenListTableView;
class QAction;
class QLabel;
class QToolButton;

// The view of the script attribute list's popover: the input table with
// its add and remove buttons above the output table with its own (adding
// offers a text or a date token), and a help button. The controller
// (ComVantorel_FerloTokenListController) gives the tables their models and
// answers the buttons.
class ComVantorel_FerloTokenListView : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloTokenListView(QWidget* parent = nullptr);

    ComVantorel_FerloTokenListTableView* inputTable() const { return inputTable_; }
    ComVantorel_FerloTokenListTableView* outputTable() const { return outputTable_; }
    QToolButton* addInputButton() const { return addInput_; }
    QToolButton* removeInputButton() const { return removeInput_; }
    QToolButton* addOutputButton() const { return addOutput_; }
    QToolButton* removeOutputButton() const { return removeOutput_; }
    QToolButton* helpButton() const { return help_; }
    QAction* addTextTokenAction() const { return addText_; }
    QAction* addDateTokenAction() const { return addDate_; }

private:
    QToolButton* makeButton(const QString& text, const QString& accessibleName);

    ComVantorel_FerloTokenListTableView* inputTable_ = nullptr;
    ComVantorel_FerloTokenListTableView* outputTable_ = nullptr;
    QToolButton* addInput_ = nullptr;
    QToolButton* removeInput_ = nullptr;
    QToolButton* addOutput_ = nullptr;
    QToolButton* removeOutput_ = nullptr;
    QToolButton* help_ = nullptr;
    QAction* addText_ = nullptr;
    QAction* addDate_ = nullptr;
};
