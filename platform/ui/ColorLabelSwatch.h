#pragma once

#include <QAbstractButton>

namespace platform::ui {

// One colour of a ColorLabelPicker: a filled circle (a struck-out ring for
// no label), ringed when it is the picker's colour and, while the picker
// has the focus, ringed in the highlight colour.
class ColorLabelSwatch : public QAbstractButton {
    Q_OBJECT

public:
    ColorLabelSwatch(int index, QWidget* picker);

    int index() const { return index_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
};

} // namespace platform::ui
