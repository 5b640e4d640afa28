#pragma once

#include "model/rules/Rule.h"

#include <QList>

class QToolButton;
class QWidget;
namespace platform::ui {
class AlertService;
class MotionSetting;
}

// What the sample-file preview needs of the rule editor sheet that shows it.
class ComVantorel_FerloSheetPreviewHost {
public:
    virtual ~ComVantorel_FerloSheetPreviewHost() = default;
    // The sheet's window (alerts and popovers go there).
    virtual QWidget* previewWindow() const = 0;
    // A deep copy of the rule as the rows show it now, shared with nothing.
    virtual ComVantorel_FerloRulePtr previewRuleCopy() = 0;
    // The preview buttons of every condition row, those inside groups
    // included, in the order the rows show.
    virtual QList<QToolButton*> previewConditionButtons() const = 0;
    // For the same rows in the same order, the condition each tests on the
    // file alone, deep copies shared with nothing; null for a row that
    // tests nothing there (an invalid one, or one inside a group that tests
    // a folder's contents).
    virtual QList<platform::PredicatePtr> previewConditionCopies() = 0;
    virtual platform::ui::AlertService& previewAlerts() const = 0;
    // A row of either list is being dragged: the rule is not what it will be.
    virtual bool previewIsInDrag() const = 0;
    // Preview mode has just begun on a file (the sheet may explain it).
    virtual void previewStarted() {}
    // Whether popovers fade (null: they do).
    virtual const platform::ui::MotionSetting* motionSetting() const = 0;
};
