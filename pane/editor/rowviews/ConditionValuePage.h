#pragma once

#include "pane/common/pickers/PickerContext.h"
#include "pane/editor/rows/CriteriaValueState.h"

#include <QList>
#include <QString>
#include <QWidget>

// One page of a condition row's value area (ComVantorel_FerloConditionValueArea):
// the controls of one kind of value, which edit the row's value state in
// place. A subclass builds its controls in its constructor (laying them
// out with layOut()) and answers fill(), valueText() and nameControls();
// it writes every change of a control into the state and calls announce().
// A control that always holds a value (a list, a colour, a ranking, a date
// choice) writes what it shows into the state in fill(), so that what the
// row shows is what it stores.
//
// The page's object name is the page's name, which the area reports.
// The state must outlive the page.
class ComVantorel_FerloConditionValuePage : public QWidget {
    Q_OBJECT

public:
    using State = ComVantorel_FerloCriteriaValueState;

    ComVantorel_FerloConditionValuePage(const QString& name, State& state, QWidget* parent = nullptr);

    // Puts the state into the controls for `context`; no edit is announced meanwhile.
    void showValue(const State::Context& context);
    // The value as a short text, for the row's accessible title.
    virtual QString valueText() const = 0;
    // Names every control after the row ("Value: <row title>").
    virtual void nameControls(const QString& rowTitle) = 0;
    // The sheet's answers (completions, kinds, custom tokens).
    virtual void setPickerContext(const ComVantorel_FerloPickerContext& context) { pickers_ = context; }
    // Custom tokens of the sheet were added, renamed or deleted.
    virtual void customTokensChanged() {}

signals:
    // The user changed the value.
    void edited();
    // The page's height may differ (a control came or went).
    void shapeChanged();

protected:
    virtual void fill() = 0;
    // Lays `controls` out in a row: taking the room (`fills`), or keeping
    // their own width, as pop-ups and small fields do.
    void layOut(const QList<QWidget*>& controls, bool fills);
    void announce();
    // "<part>: <row title>", the accessible name of a control of the page.
    static QString controlName(const QString& part, const QString& rowTitle);

    State& state_;
    State::Context context_;
    ComVantorel_FerloPickerContext pickers_;
    // Set while fill() runs: the controls' signals then are no edits.
    bool filling_ = false;
};
