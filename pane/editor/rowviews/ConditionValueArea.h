#pragma once

#include "pane/common/pickers/PickerContext.h"
#include "pane/editor/rows/CriteriaValueState.h"

#include <QStackedWidget>
#include <QString>

class ComVantorel_FerloConditionValuePage;
class ComVantorel_FerloPatternValuePage;
class ComVantorel_FerloRecurrenceEditorController;
class ComVantorel_FerloRowTagField;
class ComVantorel_FerloSpotlightKindPopUpController;
class ComVantorel_FerloUnitField;
class ComVantorel_FerloScriptValuePage;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace platform::ui {
class ColorLabelPicker;
class ValueDisplay;
} // namespace platform::ui

// The value area of a single condition row: one page of controls per kind
// of value, the page of the operator's value type shown. It edits the
// row's value state in place: every change in a control goes straight into
// the state and is announced with edited(); showValue() puts the state into
// the controls without announcing anything.
//
// Pages by value type (pageName()):
//   "string"                  "String Field"  a text field
//   "number"                  "Number Field"  a number field (empty: no value)
//   "boolean", "none", other  "None"          nothing
//   "array"                   "PopUp"         the display values
//   "time interval"           "Duration"      amount and unit, minutes to years
//   "bytes"                   "Size"          amount and unit, bytes to GB, 0 allowed
//   "date"                    "Date"          the date pop-up, and for "specific date" a date and time field
//   "color"                   "Color"         the colour label picker
//   "ranking"                 "Combo"         a count from 1 and the direction pop-up
//   "recurrence"              "Recurrence"    the recurrence editor's menu button and the time of day
//   "kind"                    "Kind"          the kind pop-up: the vocabulary's kinds, the kinds
//                                             of the sheet's rows, "Other…" (the sheet's kind picker)
//   "tags"                    "Tags"          the tag field, without dynamic tags
//   "shellscript", "javascript"
//                             "Script"        the script pop-up and "Edit script"
//   "pattern"                 "Pattern"       the pattern's token field, which opens the match pattern editor
//   AppleScript               "Display"       the value, read-only
// Each page is made the first time it shows: before that its accessors
// return null. The pages are small classes of their own (ConditionTextPage,
// ConditionDatePage, ... on ComVantorel_FerloConditionValuePage, and the
// pattern and script pages), which build and fill their controls; the area
// keeps the stack, picks the page and names its controls after the row.
//
// Controls that always hold a value (a list, a colour, a ranking, a
// date choice) write what they show into the state when shown, so that
// what the row shows is what it stores.
//
// The state must outlive the area.
class ComVantorel_FerloConditionValueArea final : public QStackedWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloConditionValueArea)

public:
    explicit ComVantorel_FerloConditionValueArea(ComVantorel_FerloCriteriaValueState& state,
                                                 QWidget* parent = nullptr);

    // The kinds the sheet's rows share and the sheet's kind picker; until
    // it is given, the kind pop-up lists kinds of its own and "Other…"
    // keeps the kind.
    void setPickerContext(const ComVantorel_FerloPickerContext& context);

    // Shows the page of the context's value type holding the state.
    void showValue(const ComVantorel_FerloCriteriaValueState::Context& context);
    QString pageName() const;
    // The value as a short text, for the row's accessible title.
    QString valueText() const;
    // Names every control of the area after its row.
    void setRowTitle(const QString& rowTitle);
    // Custom tokens of the sheet were added, renamed or deleted: the date
    // pop-up's token items follow.
    void customTokensChanged();

    QLineEdit* stringField() const;
    QLineEdit* numberField() const;
    QComboBox* listPopUp() const;
    ComVantorel_FerloUnitField* durationField() const;
    ComVantorel_FerloUnitField* sizeField() const;
    QComboBox* datePopUp() const;
    QDateTimeEdit* datePicker() const;
    platform::ui::ColorLabelPicker* colorPicker() const;
    QComboBox* rankingPopUp() const;
    QSpinBox* rankingCountField() const;
    platform::ui::ValueDisplay* valueDisplay() const;
    QComboBox* kindPopUp() const;
    ComVantorel_FerloSpotlightKindPopUpController* kindPicker() const;
    QToolButton* recurrencePopUp() const;
    QTimeEdit* recurrenceTimePicker() const;
    // Made the first time tags show; null before.
    ComVantorel_FerloRowTagField* tagField() const;
    // Made the first time a pattern shows; null before.
    ComVantorel_FerloPatternValuePage* patternPage() const { return patternPage_; }
    // Made the first time a recurrence shows; null before.
    ComVantorel_FerloRecurrenceEditorController* recurrenceEditor() const;
    // Made the first time a script shows; null before.
    ComVantorel_FerloScriptValuePage* scriptPage() const { return scriptPage_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the value.
    void edited();
    // Another page shows, or the date picker came or went: the height may differ.
    void shapeChanged();

private:
    QWidget* ensurePage(const QString& name);
    QWidget* makePage(const QString& name);
    // The page of this class, once made; null before.
    template <typename Page>
    Page* page() const;
    void nameControls();
    void showPage(const QString& name);
    void announce();

    ComVantorel_FerloCriteriaValueState& state_;
    ComVantorel_FerloCriteriaValueState::Context context_;
    // The sheet's answers; until given, no kinds of its own (the kind page keeps its own).
    ComVantorel_FerloPickerContext pickerContext_;
    ComVantorel_FerloScriptValuePage* scriptPage_ = nullptr;
    ComVantorel_FerloPatternValuePage* patternPage_ = nullptr;
    QString rowTitle_;
    // Set while showValue() fills the pattern and script pages, whose signals then are not edits.
    bool filling_ = false;
};
