/*
 * Edits a date offset through a column of spin boxes over one set of date components. Loading a
 * token fills dateComponents_ and keeps the loaded state in startComponents_; a change in a field
 * writes its own component, and applying compares the two states to decide which zeros are stored.
 */
#include "pane/tokens/options/DateAdjustmentController.h"

#include "platform/core/DateComponentsValue.h"

#include <QFormLayout>

const QList<ComVantorel_FerloDateAdjustmentController::Component>&
ComVantorel_FerloDateAdjustmentController::components()
{
    // The position in this list is also the index into labels and names in makeView and into
    // fields_. A component added here needs its text at the same place in both, or at() runs past
    // their end.
    static const QList<Component> list{Component::Year, Component::Month, Component::Day, Component::Hour,
                                       Component::Minute};
    return list;
}

QWidget* ComVantorel_FerloDateAdjustmentController::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("DateAdjustment"));
    auto* layout = new QFormLayout(view);
    const QStringList labels{tr("Years:"), tr("Months:"), tr("Days:"), tr("Hours:"), tr("Minutes:")};
    const QStringList names{tr("Years"), tr("Months"), tr("Days"), tr("Hours"), tr("Minutes")};
    for (qsizetype i = 0; i < components().size(); ++i) {
        platform::ui::Int64SpinBox* field = makeOffsetField(names.at(i), view);
        const Component component = components().at(i);
        connect(field, &platform::ui::Int64SpinBox::valueChanged, this,
                [this, component](qint64 value) { dateComponents_.setValue(component, value); });
        layout->addRow(labels.at(i), field);
        fields_.append(field);
    }
    // Shows an offset that was loaded before the fields existed.
    updateUI();
    return view;
}

QWidget* ComVantorel_FerloDateAdjustmentController::initialFirstResponder() const
{
    return fields_.isEmpty() ? nullptr : fields_.first().data();
}

platform::ui::Int64SpinBox* ComVantorel_FerloDateAdjustmentController::fieldFor(Component component) const
{
    const qsizetype index = components().indexOf(component);
    // indexOf gives -1 for a component that is not offered, and fields_ stays shorter than the
    // list until makeView has filled it.
    return index < 0 || index >= fields_.size() ? nullptr : fields_.at(index).data();
}

void ComVantorel_FerloDateAdjustmentController::takeValueFromToken(const ComVantorel_FerloFormatToken& token)
{
    const auto adjustment = token.valueAdjustment().as<platform::DateComponentsValue>();
    // Components without a field (seconds, weeks) are kept as they are.
    dateComponents_ = adjustment ? adjustment->components() : platform::DateComponents();
    // Copied before the loop below turns undefined components into 0; afterwards the two could no
    // longer be told apart.
    startComponents_ = dateComponents_;
    for (Component component : components())
        dateComponents_.setValue(component, dateComponents_.value(component).value_or(0));
    updateUI();
}

void ComVantorel_FerloDateAdjustmentController::updateUI()
{
    for (Component component : components())
        if (platform::ui::Int64SpinBox* field = fieldFor(component))
            field->setValue(dateComponents_.value(component).value_or(0));
}

void ComVantorel_FerloDateAdjustmentController::commitTypedText()
{
    for (Component component : components())
        if (platform::ui::Int64SpinBox* field = fieldFor(component)) {
            field->interpretText();
            dateComponents_.setValue(component, field->value());
        }
}

void ComVantorel_FerloDateAdjustmentController::applyValueToToken(ComVantorel_FerloFormatToken& token) const
{
    // A field left at 0 keeps its component undefined when it was, so an
    // offset shown and left alone compares equal to the one stored.
    platform::DateComponents components = dateComponents_;
    // With only Day = 3 stored, the fields load as 0, 0, 3, 0, 0 and the four zeros become
    // undefined again here. If the user sets Day to 0, it stays an explicit 0, and the check below
    // then finds nothing but zeros and stores an empty value.
    for (Component component : ComVantorel_FerloDateAdjustmentController::components())
        if (components.value(component) == 0 && !startComponents_.value(component))
            components.setValue(component, std::nullopt);
    token.setValueAdjustment(components.isZeroOrUndefined()
                                 ? platform::Value()
                                 : platform::Value(platform::DateComponentsValue::make(components)));
}
