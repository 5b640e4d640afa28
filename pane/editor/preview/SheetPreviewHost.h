#pragma once

#include "model/rules/Rule.h"
#include "platform/core/Value.h"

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
    // A condition row as the preview shows it.
    struct ConditionRow {
        QToolButton* button = nullptr; // the row's preview button
        // False for a row inside a group that tests a folder's contents, its
        // parent or its siblings: the sample alone says nothing of it.
        bool testsSample = true;
        bool valid = true;
        // What an invalid row's popover lists of the sample: the attribute
        // key (a string) or the custom token the row tests; null for none.
        platform::Value field;
    };
    // Every condition row, those inside groups included, in the order the
    // rows show.
    virtual QList<ConditionRow> previewConditionRows() const = 0;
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
