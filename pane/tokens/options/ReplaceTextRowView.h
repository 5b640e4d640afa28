#pragma once

#include "pane/common/rowbase/RuleRowView.h"

class QLabel;
class QLineEdit;

// One find-and-replace pair of the replace-text editor: the find field, a
// joining word, the replace field (both as wide as each other, sharing what
// the row has), and the rule rows' minus and plus buttons. Every row draws
// its bottom line. The buttons are named by the row's find text.
class ComVantorel_FerloReplaceTextRowView : public ComVantorel_FerloRuleRowView {
    Q_OBJECT

public:
    explicit ComVantorel_FerloReplaceTextRowView(QWidget* parent = nullptr);

    QLineEdit* findField() const { return findField_; }
    QLabel* conjunctionText() const { return conjunctionText_; }
    QLineEdit* replaceField() const { return replaceField_; }

private:
    void nameButtons();

    QLineEdit* findField_ = nullptr;
    QLabel* conjunctionText_ = nullptr;
    QLineEdit* replaceField_ = nullptr;
};
