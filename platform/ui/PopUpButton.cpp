/*
 * Paints a combo box piece by piece so that bezel, image and title each sit where the cell class
 * puts them for the current bezel style. The image and title rectangles start from the Qt style's
 * edit field and are then adjusted by the cell; the bezel starts from the whole widget.
 * paintEvent() asks for these rectangles anew on every paint, so none is cached.
 */
#include "platform/ui/PopUpButton.h"

#include "platform/ui/PopUpButtonCell.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The room Qt's combo label leaves between an icon and the title.
constexpr int iconSpacing = 4;

} // namespace

ComVantorel_FerloPopUpButton::ComVantorel_FerloPopUpButton(QWidget* parent) : QComboBox(parent) {}

void ComVantorel_FerloPopUpButton::setBezelStyle(int style)
{
    bezelStyle_ = style;
    update();
}

QRect ComVantorel_FerloPopUpButton::editFieldRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QRectF ComVantorel_FerloPopUpButton::bezelRect() const
{
    return ComVantorel_FerloPopUpButtonCell::bezelFrame(QRectF(rect()), bezelStyle_);
}

QRectF ComVantorel_FerloPopUpButton::imageRect() const
{
    // The null rectangle tells paintEvent() to draw no image; it also covers an empty box, whose
    // current index is -1.
    if (itemIcon(currentIndex()).isNull())
        return QRectF();
    const QRect field = editFieldRect();
    // Centred vertically in the field: a 16 point icon in a field 24 high starts 4 below its top.
    const QRectF standard(field.left(), field.top() + (field.height() - iconSize().height()) / 2.0, iconSize().width(),
                          iconSize().height());
    return ComVantorel_FerloPopUpButtonCell::imageRectForBounds(standard, bezelStyle_, true);
}

QRectF ComVantorel_FerloPopUpButton::titleRect() const
{
    const bool hasImage = !itemIcon(currentIndex()).isNull();
    QRectF standard(editFieldRect());
    // A 16 point icon moves the title's left edge by 16 + 4 = 20 before the cell adjusts it.
    if (hasImage)
        standard.setLeft(standard.left() + iconSize().width() + iconSpacing);
    return ComVantorel_FerloPopUpButtonCell::titleRectForBounds(standard, bezelStyle_, hasImage);
}

void ComVantorel_FerloPopUpButton::paintEvent(QPaintEvent* event)
{
    // An editable box shows its text in a line edit of its own, so the painting is left to Qt.
    if (isEditable())
        return QComboBox::paintEvent(event);
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // A copy, so that only the bezel is drawn with the changed rectangle. Rounding outwards keeps
    // it from being smaller than the cell's frame.
    QStyleOptionComboBox bezel = option;
    bezel.rect = bezelRect().toAlignedRect();
    painter.drawComplexControl(QStyle::CC_ComboBox, bezel);

    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QRectF image = imageRect(); !image.isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // Only the rectangle's corner is used; the pixmap keeps the icon size and is not stretched
        // to fit.
        painter.drawPixmap(image.topLeft(), option.currentIcon.pixmap(iconSize(), devicePixelRatioF(), mode));
    }
    const QRect title = titleRect().toRect();
    const QString text = fontMetrics().elidedText(option.currentText, Qt::ElideRight, title.width());
    style()->drawItemText(&painter, title, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), text,
                          QPalette::ButtonText);
}
