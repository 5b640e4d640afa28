#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace platform::ui {

// Picks one of the eight label colours (LabelColourTable). It is one Tab
// stop: Left and Right (Home, End) change the colour, Enter or Space
// confirm it; a click picks and confirms. Each swatch is a button named by
// its colour for accessibility, and the picker describes the colour it
// holds.
class ColorLabelPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int swatchSize = 22;

    explicit ColorLabelPicker(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Indexes out of 0-7 are ignored.
    void setValue(int value);
    QAbstractButton* swatch(int index) const { return swatches_.value(index); }

signals:
    void valueChanged(int value);
    // The user confirmed `value` (click, Enter or Space).
    void activated(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QList<QAbstractButton*> swatches_;
    int value_ = 0;
};

} // namespace platform::ui
