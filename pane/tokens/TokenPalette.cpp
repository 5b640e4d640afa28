#include "pane/tokens/TokenPalette.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int prototypeWidth = 120;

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
    // A chip stands taller than an empty line of text: rows are as high as
    // the tallest field holding its token, or the chips would be cut off.
    int height = prototype_->height();
    for (const ComVantorel_FerloTokenField* field : std::as_const(fields_))
        height = std::max(height, field->heightForLines());
    prototype_->resize(prototype_->width(), height);
    sizeToFit();
}

void ComVantorel_FerloTokenPalette::tile()
{
    const QSize field = prototype_->size();
    // One column has no spacing to spread; a palette narrower than a field spreads none either.
    const int spacing = columns_ > 1 ? std::max(0, width() - field.width()) / (columns_ - 1) : 0;
    for (qsizetype i = 0; i < fields_.count(); ++i) {
        const int column = int(i % columns_);
        const int row = int(i / columns_);
        fields_.at(i)->setGeometry(column * spacing, row * (lineSpacing_ + field.height()), field.width(),
                                   field.height());
    }
    const int lastRow = fields_.isEmpty() ? -1 : int((fields_.count() - 1) / columns_);
    layoutHeight_ = lastRow * lineSpacing_ + (lastRow + 1) * field.height();
    layoutHeight_ = std::max(0, layoutHeight_);
}

void ComVantorel_FerloTokenPalette::sizeToFit()
{
    tile();
    setFixedHeight(layoutHeight_);
    updateGeometry();
}

QSize ComVantorel_FerloTokenPalette::sizeHint() const
{
    return {prototype_->width(), layoutHeight_};
}

void ComVantorel_FerloTokenPalette::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tile();
}
