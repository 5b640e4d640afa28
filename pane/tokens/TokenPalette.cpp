#include "pane/tokens/TokenPalette.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int prototypeWidth = 120;
constexpr int minimumColumnGap = 6;

} // namespace

ComVantorel_FerloTokenPalette::ComVantorel_FerloTokenPalette(const QString& tokenClassName, QWidget* parent)
    : QWidget(parent), prototype_(std::make_unique<ComVantorel_FerloTokenField>(tokenClassName))
{
    prototype_->setDragSource(true);
    // Drag tokens are chips on the palette's own background, not boxes.
    prototype_->setFrameShape(QFrame::NoFrame);
    prototype_->viewport()->setAutoFillBackground(false);
    prototype_->resize(prototypeWidth, prototype_->heightForLines());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ComVantorel_FerloTokenPalette::~ComVantorel_FerloTokenPalette() = default;

void ComVantorel_FerloTokenPalette::setColumns(int columns)
{
    columns_ = std::max(1, columns);
}

ComVantorel_FerloTokenField* ComVantorel_FerloTokenPalette::makeField()
{
    auto* field = new ComVantorel_FerloTokenField(prototype_->tokenClassName(), this);
    field->setDelegate(prototype_->delegate());
    field->setDragSource(prototype_->isDragSource());
    field->setFont(prototype_->font());
    field->setFrameShape(prototype_->frameShape());
    field->viewport()->setAutoFillBackground(prototype_->viewport()->autoFillBackground());
    field->setEnabled(prototype_->isEnabled());
    field->setMinimumFieldHeight(prototype_->height());
    field->resize(prototype_->size());
    connect(field, &platform::ui::TokenField::activated, this, [this, field] {
        const platform::Array elements = field->elements();
        if (!elements.isEmpty() && elements.at(0).isObject())
            emit tokenActivated(elements.at(0).toObject());
    });
    field->show();
    return field;
}

void ComVantorel_FerloTokenPalette::setCount(qsizetype count)
{
    count = std::max<qsizetype>(0, count);
    while (fields_.count() > count)
        delete fields_.takeLast();
    while (fields_.count() < count)
        fields_.append(makeField());
}

void ComVantorel_FerloTokenPalette::setTokens(const QList<platform::ObjectPtr>& tokens)
{
    setCount(tokens.count());
    for (qsizetype i = 0; i < tokens.count(); ++i) {
        fields_.at(i)->setElements({platform::Value(tokens.at(i))});
        fields_.at(i)->setToolTip(fields_.at(i)->effectiveDelegate().helpText(tokens.at(i)));
        fields_.at(i)->setAccessibleName(fields_.at(i)->displayText());
    }
    sizeToFit();
}

QSize ComVantorel_FerloTokenPalette::cellSize() const
{
    // Measured in the font and style the fields are drawn with: no cell is
    // smaller than the prototype, nor than any chip (a chip stands taller
    // than an empty line of text, and its label may be long).
    QSize cell = prototype_->size();
    for (const ComVantorel_FerloTokenField* field : fields_)
        cell = cell.expandedTo(QSize(field->oneLineWidth(), field->heightForLines()));
    return cell;
}

int ComVantorel_FerloTokenPalette::columnsFor(int width, int cellWidth) const
{
    return std::clamp(width / std::max(1, cellWidth), 1, columns_);
}

int ComVantorel_FerloTokenPalette::heightFor(int columns, int cellHeight) const
{
    if (fields_.isEmpty())
        return 0;
    const int rows = int((fields_.count() + columns - 1) / columns);
    return (rows - 1) * lineSpacing_ + rows * cellHeight;
}

void ComVantorel_FerloTokenPalette::tile()
{
    const QSize cell = cellSize();
    // The columns spread over the width; a palette too narrow for them all
    // (a layout squeezed below the minimum) takes fewer, never overlaps.
    const int columns = columnsFor(width(), cell.width());
    const int spacing = columns > 1 ? (width() - cell.width()) / (columns - 1) : 0;
    for (qsizetype i = 0; i < fields_.count(); ++i) {
        const int column = int(i % columns);
        const int row = int(i / columns);
        fields_.at(i)->setGeometry(column * spacing, row * (lineSpacing_ + cell.height()), cell.width(), cell.height());
    }
    layoutHeight_ = heightFor(columns, cell.height());
    if (height() != layoutHeight_ && maximumHeight() == minimumHeight())
        setFixedHeight(layoutHeight_);
}

void ComVantorel_FerloTokenPalette::sizeToFit()
{
    tile();
    // Never placed yet, the palette still has a widget's default width; a
    // layout gives it at least its hint, so the height is that width's, or
    // the popover sized from it keeps the rows' difference as empty room.
    if (!testAttribute(Qt::WA_Resized)) {
        const QSize cell = cellSize();
        layoutHeight_ = heightFor(columnsFor(std::max(width(), sizeHint().width()), cell.width()), cell.height());
    }
    setFixedHeight(layoutHeight_);
    updateGeometry();
}

QSize ComVantorel_FerloTokenPalette::sizeHint() const
{
    const QSize cell = cellSize();
    if (fields_.isEmpty())
        return {cell.width(), 0};
    const int columns = int(std::min<qsizetype>(columns_, fields_.count()));
    return {columns * cell.width() + (columns - 1) * minimumColumnGap, heightFor(columns, cell.height())};
}

QSize ComVantorel_FerloTokenPalette::minimumSizeHint() const
{
    return sizeHint();
}

void ComVantorel_FerloTokenPalette::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another font or style measures the chips anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        for (ComVantorel_FerloTokenField* field : std::as_const(fields_))
            field->setFont(font());
        prototype_->setFont(font());
        sizeToFit();
    }
}

void ComVantorel_FerloTokenPalette::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tile();
}
