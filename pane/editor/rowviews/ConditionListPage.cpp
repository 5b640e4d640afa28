/*
 * Offers an operator's display values in a pop-up and stores the position of the chosen one.
 * fill() and the pop-up's signal both end in read(), which copies the selection into the state and
 * announces it.
 */
#include "pane/editor/rowviews/ConditionListPage.h"

#include "pane/editor/rowviews/ConditionMenus.h"
#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>

using Adapter = platform::ui::ComboBoxMenuAdapter;

ComVantorel_FerloConditionListPage::ComVantorel_FerloConditionListPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), popUp_(new QComboBox())
{
    layOut({popUp_}, false);
    connect(popUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionListPage::read);
}

void ComVantorel_FerloConditionListPage::fill()
{
    // A missing index is passed as an invalid value, not as 0, which would name the first item.
    Adapter::fill(*popUp_, ComVantorel_FerloConditionMenus::listMenu(context_),
                  state_.listIndex ? QVariant(*state_.listIndex) : QVariant());
    read();
}

void ComVantorel_FerloConditionListPage::read()
{
    const std::optional<QVariant> index = Adapter::selectedValue(*popUp_);
    // The second item stores 1; no selection stores no index.
    state_.listIndex = index ? std::optional<qsizetype>(index->toLongLong()) : std::nullopt;
    announce();
}

QString ComVantorel_FerloConditionListPage::valueText() const
{
    return popUp_->currentText();
}

void ComVantorel_FerloConditionListPage::nameControls(const QString& rowTitle)
{
    popUp_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
