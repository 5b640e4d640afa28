#pragma once

#include <QComboBox>

namespace platform::ui {

// A pop-up button (a non-editable combo box) that, held narrower than its
// current item's text (a maximum width, a tight layout), shows that text
// shortened in the middle, so that both its start and its end stay
// readable, where QComboBox would cut it off at the right. The whole text
// stays the current text, for accessibility and the pop-up's list; an
// editable one draws as QComboBox does.
class ElidingComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // The current item's text as drawn in the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textRoom() const;
};

} // namespace platform::ui
