/*
 * Chooses the content widget for a row by its controller's class, and passes edits through an
 * optional check that may delay or refuse them.
 */
#include "pane/editor/rowviews/ConditionRowContent.h"

#include "pane/editor/rowviews/GroupRowContent.h"
#include "pane/editor/rowviews/SimpleRowContent.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"

#include <QPointer>

#include <memory>

ComVantorel_FerloConditionRowContent::ComVantorel_FerloConditionRowContent(QWidget* parent) : ComVantorel_FerloRowContent(parent) {}

bool ComVantorel_FerloConditionRowContent::runChecked(std::function<void()> change)
{
    if (!changeCheck_) {
        change();
        return true;
    }
    // The check may keep the callback and run it after this function has returned, so the flag is
    // shared and not a local variable.
    const auto ran = std::make_shared<bool>(false);
    // The row may be deleted before the answer comes; the change is then dropped.
    QPointer<ComVantorel_FerloConditionRowContent> self(this);
    changeCheck_([self, ran, change = std::move(change)] {
        *ran = true;
        if (self)
            change();
    });
    return *ran;
}

ComVantorel_FerloConditionRowContent* ComVantorel_FerloConditionRowContent::create(
    ComVantorel_FerloCriteriaController& controller, QWidget* parent)
{
    if (auto* group = dynamic_cast<ComVantorel_FerloCompoundCriteriaController*>(&controller))
        return new ComVantorel_FerloGroupRowContent(*group, parent);
    if (auto* simple = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(&controller))
        return new ComVantorel_FerloSimpleRowContent(*simple, parent);
    // Neither kind matched, so callers must expect null.
    return nullptr;
}
