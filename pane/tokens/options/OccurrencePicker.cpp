#include "pane/tokens/options/OccurrencePicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

#include <limits>

ComVantorel_FerloOccurrencePicker::~ComVantorel_FerloOccurrencePicker()
{
    if (numberField_)
        numberField_->removeEventFilter(this);
    if (embedded_ && !embedded_->parent())
        delete embedded_.data();
}

QWidget* ComVantorel_FerloOccurrencePicker::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("ListItemPicker"));
    numberField_ = new platform::ui::Int64SpinBox(view);
    numberField_->setAccessibleName(tr("Which one"));
    numberField_->setRange(1, std::numeric_limits<qint64>::max());
    numberField_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    numberField_->installEventFilter(this);
    referencePointButtons_ = new QComboBox(view);
    referencePointButtons_->setAccessibleName(tr("Counted from"));
    referencePointButtons_->addItem(tr("from the start"), int(FromStart));
    referencePointButtons_->addItem(tr("from the end"), int(FromEnd));
    connect(numberField_, &platform::ui::Int64SpinBox::valueChanged, this,
            [this](qint64 number) { updateNumber(number); });
    connect(referencePointButtons_, &QComboBox::activated, this, [this] { commitTypedText(); });
    auto* layout = new QHBoxLayout(view);
    layout->addWidget(new QLabel(tr("Item:"), view));
    layout->addWidget(numberField_);
    layout->addWidget(referencePointButtons_);
    updateUI();
    return view;
}

QWidget* ComVantorel_FerloOccurrencePicker::embeddedView()
{
    if (!embedded_)
        embedded_ = makeView();
    embedded_->setObjectName(QStringLiteral("MatchOccurrencePicker"));
    return embedded_;
}

QWidget* ComVantorel_FerloOccurrencePicker::initialFirstResponder() const
{
    return numberField_;
}

void ComVantorel_FerloOccurrencePicker::setOccurrenceValue(qint64 value)
{
    const bool changed = value != occurrenceValue_;
    occurrenceValue_ = value;
    updateUI();
    if (changed)
        emit occurrenceValueChanged(value);
}

void ComVantorel_FerloOccurrencePicker::updateNumber(qint64 number)
{
    // N is at most the largest qint64, so neither form overflows.
    const qint64 n = std::max<qint64>(number, 1);
    setOccurrenceValue(selectsFromEnd() ? -n : n - 1);
}

qint64 ComVantorel_FerloOccurrencePicker::shownNumber(qint64 value)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (value < 0)
        return value == std::numeric_limits<qint64>::min() ? largest : -value;
    return value == largest ? largest : value + 1;
}

bool ComVantorel_FerloOccurrencePicker::selectsFromEnd() const
{
    return referencePointButtons_ && referencePointButtons_->currentData().toInt() == FromEnd;
}

void ComVantorel_FerloOccurrencePicker::commitTypedText()
{
    if (!numberField_)
        return;
    numberField_->interpretText();
    // Only a change of the field or the reference point is a new value: an
    // end of the range shows as a neighbour and would otherwise be rewritten.
    if (numberField_->value() != shownNumber(occurrenceValue_) || selectsFromEnd() != (occurrenceValue_ < 0))
        updateNumber(numberField_->value());
}

void ComVantorel_FerloOccurrencePicker::updateUI()
{
    if (!numberField_ || !referencePointButtons_)
        return;
    const QSignalBlocker blockNumber(numberField_);
    const bool fromEnd = occurrenceValue_ < 0;
    referencePointButtons_->setCurrentIndex(referencePointButtons_->findData(int(fromEnd ? FromEnd : FromStart)));
    numberField_->setValue(shownNumber(occurrenceValue_));
}

bool ComVantorel_FerloOccurrencePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a field going away still sends events, and is no spin box by then.
    if (event->type() != QEvent::KeyPress || watched != numberField_)
        return ComVantorel_FerloTokenOptionEditor::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    commitTypedText();
    // The largest value means the whole list, which the arrows never reach.
    setOccurrenceValue(platform::ui::Int64SpinBox::steppedValue(occurrenceValue_, key == Qt::Key_Up ? 1 : -1,
                                                                std::numeric_limits<qint64>::min(),
                                                                std::numeric_limits<qint64>::max() - 1));
    return true;
}

void ComVantorel_FerloOccurrencePicker::takeValueFromToken(const ComVantorel_FerloFormatToken& token)
{
    const qint64 selection = token.listSelection();
    startedOnWholeList_ = selection == ComVantorel_FerloFormatToken::wholeList;
    setOccurrenceValue(startedOnWholeList_ ? 0 : selection);
}

void ComVantorel_FerloOccurrencePicker::applyValueToToken(ComVantorel_FerloFormatToken& token) const
{
    // Opening and closing on a token that shows the whole list leaves it so
    // (the token menu picks the first item in one step).
    if (startedOnWholeList_ && occurrenceValue_ == 0)
        return;
    token.setListSelection(occurrenceValue_);
}
