#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class QToolButton;
class ComVantorel_FerloPopUpController;

// Shows a pop-up controller's menu in a combo box or a tool button with a
// drop-down menu, and hands the user's choices back to it: the button shows
// the menu again whenever it changes (so a command or the chooser never
// stays selected), and the controller counts as attached while bound. Lives
// as long as the button. Choices reach the controller on the next turn of
// the event loop, since a command may run a modal panel.
class ComVantorel_FerloPopUpButtonBinding : public QObject {
    Q_OBJECT

public:
    ComVantorel_FerloPopUpButtonBinding(ComVantorel_FerloPopUpController& controller, QComboBox& comboBox);
    ComVantorel_FerloPopUpButtonBinding(ComVantorel_FerloPopUpController& controller, QToolButton& button);
    ~ComVantorel_FerloPopUpButtonBinding() override;

private:
    void attach();
    void show();
    void choose(const QVariant& tag);

    QPointer<ComVantorel_FerloPopUpController> controller_;
    QPointer<QComboBox> comboBox_;
    QPointer<QToolButton> toolButton_;
};
