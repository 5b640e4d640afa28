#pragma once

// Shared pieces of the recurrence editor tests: an editor wired to a menu
// button and a time field as a condition row wires it.

#include "pane/editor/recurrence/RecurrenceEditorController.h"
#include "platform/ui/ToggleGrid.h"
#include "tests/pane/editor/recurrence/TestRecurrence.h"

#include <QAbstractButton>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace recurrencetest {

using Editor = ComVantorel_FerloRecurrenceEditorController;
using Recurrence = ComVantorel_FerloTimeRecurrence;
using platform::IndexSet;
using platform::ui::ToggleGrid;

// What the button shows for a recurrence: its words, each ampersand doubled
// so that it shows as itself and marks no shortcut key.
inline QString buttonTitle(const Recurrence& shown)
{
    return shown.displayString().replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The editor with its button and time field; the editor goes first.
struct WiredEditor {
    std::unique_ptr<QToolButton> popUp = std::make_unique<QToolButton>();
    std::unique_ptr<QTimeEdit> timePicker = std::make_unique<QTimeEdit>();
    std::unique_ptr<Editor> editor = std::make_unique<Editor>();

    explicit WiredEditor(bool allowsMonths = true)
    {
        editor->setAllowsMonths(allowsMonths);
        editor->setPopUp(popUp.get());
        editor->setTimePicker(timePicker.get());
    }
    ~WiredEditor() { editor.reset(); }
};

// A click on each of the grid's cells, as the user toggles them.
inline void clickCells(ToggleGrid& grid, const QList<int>& cells)
{
    for (int cell : cells)
        grid.cell(cell)->click();
}

inline ::testing::AssertionResult sameRecurrence(const Recurrence& actual, const Recurrence& expected)
{
    if (actual.isEqual(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.description().toStdString() << " is not "
                                         << expected.description().toStdString();
}

} // namespace recurrencetest
