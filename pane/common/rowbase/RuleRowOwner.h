#pragma once

#include "pane/common/pickers/PickerContext.h"

#include <QString>

#include <functional>

class ComVantorel_FerloRuleRowController;
class ComVantorel_FerloRuleSchema;
class QWidget;
namespace platform::ui {
class AlertService;
class MotionSetting;
}

// What a row of the rule editor asks of the sheet that holds it: to add a
// row after it (a condition or a group), to remove it, and to hear that the
// user edited it.
class ComVantorel_FerloRuleRowOwner {
public:
    virtual ~ComVantorel_FerloRuleRowOwner() = default;

    // A new row after `row` (as the first member when `row` is a group);
    // `group` asks for a new group of conditions instead of one condition.
    virtual void addRowAfter(ComVantorel_FerloRuleRowController& row, bool group) = 0;
    // Removes `row` once the custom-token check agrees; the only row of its
    // list stays (and beeps).
    virtual void removeRow(ComVantorel_FerloRuleRowController& row) = 0;
    virtual void rowWasEdited(ComVantorel_FerloRuleRowController& row) = 0;

    // What the user is told before custom tokens that other rows use go:
    // a title, and a text for one token and for several.
    struct TokenLossTexts {
        QString title;
        QString singular;
        QString plural;
    };
    // Runs `proceed` at once when `row` (with its members) defines no custom
    // token that only it defines and another row uses; otherwise after the
    // user chose "Delete" in an alert ("Cancel" runs nothing). Rows ask it
    // before they go, and before an edit takes such a token away.
    virtual void askBeforeDroppingTokens(ComVantorel_FerloRuleRowController& row, const TokenLossTexts& texts,
                                         std::function<void()> proceed) = 0;
    // The window popovers of the row open in.
    virtual QWidget* sheetWindow() const = 0;
    // Whether popovers fade (null: they do).
    virtual const platform::ui::MotionSetting* motionSetting() const = 0;
    // The alerts a row asks its own questions with.
    virtual platform::ui::AlertService* alertService() const = 0;
    // What the rows' pickers share across the sheet.
    virtual ComVantorel_FerloPickerContext pickerContext() const = 0;
    // The vocabulary the rows read their words from.
    virtual const ComVantorel_FerloRuleSchema& schema() const = 0;
};
