/*
 * Shows a condition's value without editing it: a tags value appears as its tags, other types as a
 * placeholder text, and the state is read but not written.
 */
#include "pane/editor/rowviews/ConditionDisplayPage.h"

#include "pane/editor/rows/ValueType.h"
#include "platform/ui/ValueDisplay.h"

ComVantorel_FerloConditionDisplayPage::ComVantorel_FerloConditionDisplayPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), display_(new platform::ui::ValueDisplay())
{
    layOut({display_}, true);
}

void ComVantorel_FerloConditionDisplayPage::fill()
{
    // Tags of an earlier fill go first, so that a row whose value type changed does not keep them
    // beside the placeholder.
    display_->setTags({});
    if (context_.valueType == ComVantorel_FerloValueType::tags) {
        display_->setText(QString());
        QStringList tags;
        for (const platform::Value& tag : state_.tags.toArray())
            tags.append(tag.toString());
        display_->setTags(tags);
    } else {
        display_->setText(tr("(no editor yet)"));
    }
}

QString ComVantorel_FerloConditionDisplayPage::valueText() const
{
    return display_->wholeText();
}

void ComVantorel_FerloConditionDisplayPage::nameControls(const QString& rowTitle)
{
    display_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
