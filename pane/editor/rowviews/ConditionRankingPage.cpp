/*
 * Edits a ranking as a count and a direction tag, both kept in the row's state. fill() loads the
 * controls from the state and ends in read(), which copies back what they show, so that row and
 * state agree even where a stored value had to be adjusted. A change in either control runs the
 * same read().
 */
#include "pane/editor/rowviews/ConditionRankingPage.h"

#include "pane/editor/rowviews/ConditionMenus.h"
#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QSpinBox>

#include <algorithm>

using Adapter = platform::ui::ComboBoxMenuAdapter;

ComVantorel_FerloConditionRankingPage::ComVantorel_FerloConditionRankingPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), count_(new QSpinBox()), popUp_(new QComboBox())
{
    count_->setRange(1, largestCount);
    layOut({count_, popUp_}, false);
    connect(popUp_, &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionRankingPage::read);
    connect(count_, &QSpinBox::valueChanged, this, &ComVantorel_FerloConditionRankingPage::read);
}

void ComVantorel_FerloConditionRankingPage::fill()
{
    Adapter::fill(*popUp_, ComVantorel_FerloConditionMenus::rankingMenu(context_), state_.rankingTag);
    // The clamp works on 64 bits before the narrowing to int: 0 becomes 1 and 5000000 becomes
    // 999999.
    count_->setValue(int(std::clamp<qint64>(state_.rankingCount, 1, largestCount)));
    read();
}

void ComVantorel_FerloConditionRankingPage::read()
{
    const std::optional<QVariant> tag = Adapter::selectedValue(*popUp_);
    // A pop-up without a selection stores tag 1, so the state still holds a tag.
    state_.rankingTag = tag ? tag->toInt() : 1;
    state_.rankingCount = count_->value();
    announce();
}

QString ComVantorel_FerloConditionRankingPage::valueText() const
{
    return count_->text() + QLatin1Char(' ') + popUp_->currentText();
}

void ComVantorel_FerloConditionRankingPage::nameControls(const QString& rowTitle)
{
    popUp_->setAccessibleName(controlName(tr("Direction"), rowTitle));
    count_->setAccessibleName(controlName(tr("Count"), rowTitle));
}
