#pragma once

#include <QLineEdit>

class QAction;

// The pane's search field: a line edit with a search image in front and a
// clear button at the end, shown while there is text. The clear button's
// action empties the field and emits searchCancelled(); Escape triggers that
// same action, so it acts exactly like clicking the clear button (and takes
// precedence over an Escape shortcut of the window).
class ComVantorel_FerloSearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit ComVantorel_FerloSearchField(QWidget* parent = nullptr);

    // The clear button.
    QAction* cancelButtonAction() const { return cancelAction_; }

signals:
    // The clear button was used; the field is empty now.
    void searchCancelled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancel();

    QAction* cancelAction_ = nullptr;
};
