#pragma once

#include "platform/ui/ButtonCell.h"

#include <QComboBox>

// A pop-up button (a non-editable combo box) whose bezel, image and title
// are placed by ComVantorel_FerloPopUpButtonCell for its bezel style. The
// rounded bezel (the default) keeps the style's own places; an editable
// combo box draws as Qt draws it.
class ComVantorel_FerloPopUpButton : public QComboBox {
    Q_OBJECT

public:
    explicit ComVantorel_FerloPopUpButton(QWidget* parent = nullptr);

    int bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(int style);

    // Where the bezel, the current item's image and its title are drawn now.
    QRectF bezelRect() const;
    QRectF imageRect() const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect editFieldRect() const;

    int bezelStyle_ = ComVantorel_FerloButtonCell::RoundedBezel;
};
