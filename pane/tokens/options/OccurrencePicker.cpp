#include "pane/tokens/options/OccurrencePicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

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
    numberField_ = new QSpinBox(view);
    numberField_->setAccessibleName(tr("Which one"));
    numberField_->setRange(1, std::numeric_limits<int>::max());
    numberField_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    numberField_->installEventFilter(this);
    referencePointButtons_ = new QComboBox(view);
    referencePointButtons_->setAccessibleName(tr("Counted from"));
    referencePointButtons_->addItem(tr("from the start"), int(FromStart));
    referencePointButtons_->addItem(tr("from the end"), int(FromEnd));
    connect(numberField_, &QSpinBox::valueChanged, this, [this](int number) { updateNumber(number); });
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
    const qint64 n = std::max<qint64>(number, 1);
    const bool fromStart = !referencePointButtons_ || referencePointButtons_->currentData().toInt() == FromStart;
    setOccurrenceValue(fromStart ? n - 1 : -n);
}

void ComVantorel_FerloOccurrencePicker::commitTypedText()
{
    if (!numberField_)
        return;
    numberField_->interpretText();
    updateNumber(numberField_->value());
}

void ComVantorel_FerloOccurrencePicker::updateUI()
{
    if (!numberField_ || !referencePointButtons_)
        return;
    const QSignalBlocker blockNumber(numberField_);
    const bool fromEnd = occurrenceValue_ < 0;
    referencePointButtons_->setCurrentIndex(referencePointButtons_->findData(int(fromEnd ? FromEnd : FromStart)));
    const qint64 shown = fromEnd ? -occurrenceValue_ : occurrenceValue_ + 1;
    numberField_->setValue(int(std::min<qint64>(shown, std::numeric_limits<int>::max())));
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
    setOccurrenceValue(occurrenceValue_ + (key == Qt::Key_Up ? 1 : -1));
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
