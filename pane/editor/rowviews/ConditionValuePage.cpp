/*
 * Implements the guard that keeps a page's own filling from counting as an edit. showValue()
 * raises filling_ around the subclass's fill(), and announce() emits edited() only while the flag
 * is down.
 */
#include "pane/editor/rowviews/ConditionValuePage.h"

#include <QHBoxLayout>

ComVantorel_FerloConditionValuePage::ComVantorel_FerloConditionValuePage(const QString& name, State& state,
                                                                         QWidget* parent)
    : QWidget(parent), state_(state)
{
    setObjectName(name);
}

void ComVantorel_FerloConditionValuePage::showValue(const State::Context& context)
{
    context_ = context;
    // The earlier flag is put back rather than plain false, so that a showValue() reached from
    // within a fill() does not let the outer fill's remaining signals pass as edits.
    const bool wasFilling = std::exchange(filling_, true);
    fill();
    filling_ = wasFilling;
}

void ComVantorel_FerloConditionValuePage::layOut(const QList<QWidget*>& controls, bool fills)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* control : controls)
        layout->addWidget(control, fills ? 1 : 0);
    if (!fills)
        layout->addStretch(1);
}

void ComVantorel_FerloConditionValuePage::announce()
{
    if (!filling_)
        emit edited();
}

QString ComVantorel_FerloConditionValuePage::controlName(const QString& part, const QString& rowTitle)
{
    return tr("%1: %2").arg(part, rowTitle);
}
