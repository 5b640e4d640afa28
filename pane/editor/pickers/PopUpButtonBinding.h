#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class ComVantorel_FerloPopUpController;

// Shows a pop-up controller's menu in a combo box and hands the user's
// choices back to it: the combo box shows the menu again whenever it changes
// (so a command or the chooser never stays selected), and the controller
// counts as attached while bound. Lives as long as the combo box.
class ComVantorel_FerloPopUpButtonBinding : public QObject {
    Q_OBJECT

public:
    ComVantorel_FerloPopUpButtonBinding(ComVantorel_FerloPopUpController& controller, QComboBox& comboBox);
    ~ComVantorel_FerloPopUpButtonBinding() override;

private:
    void show();

    QPointer<ComVantorel_FerloPopUpController> controller_;
    QPointer<QComboBox> comboBox_;
};
