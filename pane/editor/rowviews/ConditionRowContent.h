#pragma once

#include "pane/editor/rowviews/RowContent.h"

#include <functional>

class ComVantorel_FerloCriteriaController;
struct ComVantorel_FerloPickerContext;

// The editing part of a condition row: the controls between the row
// frame's grip and its buttons, bound to the row's controller. A group row
// shows its type, its words and its target (the sub-rows are rows of their
// own); a single condition row its attribute, operator and value.
//
// Every edit goes into the controller at once; changed() follows, so that
// the sheet validates the rule again. A group whose target changed has
// retiled the groups below it, whose contents the sheet then refresh()es.
// The content must not outlive its controller.
class ComVantorel_FerloConditionRowContent : public ComVantorel_FerloRowContent {
    Q_OBJECT

public:
    // The content for `controller`'s kind of row; null for a preserved row,
    // which the row frame shows as its stored text.
    static ComVantorel_FerloConditionRowContent* create(ComVantorel_FerloCriteriaController& controller,
                                                        QWidget* parent);

    // The row in words ("Name ends with pdf"), which names its controls.
    virtual QString rowTitle() const = 0;
    // Shows the controller's state again, for changes that did not come
    // through these controls (a parent group's target retiling this one).
    virtual void refresh() = 0;
    // A smart folder has no related files to test: group rows then hide
    // their target. Single condition rows show the same either way.
    virtual void setInSmartFolder(bool inSmartFolder) { Q_UNUSED(inSmartFolder); }
    // What the row's pickers share with the rest of the sheet.
    virtual void setPickerContext(const ComVantorel_FerloPickerContext& context) { Q_UNUSED(context); }
    // What the row asks before an edit takes away the custom tokens its
    // pattern captures: the check runs `proceed` at once when nothing that
    // another row uses goes, later once the user agreed, or never. Without
    // a check every edit proceeds.
    using ChangeCheck = std::function<void(std::function<void()> proceed)>;
    void setChangeCheck(ChangeCheck check) { changeCheck_ = std::move(check); }

protected:
    explicit ComVantorel_FerloConditionRowContent(QWidget* parent);
    // Runs `change` through the change check; answers whether it ran
    // before this returned (else the content shows the row as it stands
    // until the answer comes).
    bool runChecked(std::function<void()> change);

private:
    ChangeCheck changeCheck_;
};
