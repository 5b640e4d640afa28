#pragma once

// Shared pieces of the condition row widget tests: a controller opened on a
// stored condition with its content widget, as the sheet holds them.

#include "pane/editor/rowviews/ConditionMenus.h"
#include "pane/editor/rowviews/ConditionRowContent.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/GroupRowContent.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "pane/editor/rows/CriteriaController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

namespace rowviewstest {

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Content = ComVantorel_FerloConditionRowContent;
using SimpleContent = ComVantorel_FerloSimpleRowContent;
using GroupContent = ComVantorel_FerloGroupRowContent;
using Area = ComVantorel_FerloConditionValueArea;

// A row and its content; the content goes before the row it is bound to.
struct OpenRow {
    Row::Ptr row;
    std::unique_ptr<Content> content;

    SimpleContent& simple() const { return dynamic_cast<SimpleContent&>(*content); }
    GroupContent& group() const { return dynamic_cast<GroupContent&>(*content); }
    Area& area() const { return *simple().valueArea(); }
    // The condition the row builds now, or null.
    PredicatePtr criteria() const { return row->isValid() ? row->criteria() : nullptr; }
};

inline OpenRow openRow(const PredicatePtr& stored, const Schema& schema = shippedSchema())
{
    OpenRow open;
    open.row = Row::controllerForCriteria(stored, schema);
    if (open.row)
        open.content.reset(Content::create(*open.row, nullptr));
    return open;
}

// The value of a pop-up's selected row.
inline QVariant selected(const QComboBox& popUp)
{
    return popUp.currentData();
}

// Whether the pop-up's row holding `value` can be chosen.
inline bool isChoosable(const QComboBox& popUp, const QVariant& value)
{
    const int row = popUp.findData(value);
    return row >= 0 && (popUp.model()->flags(popUp.model()->index(row, 0)) & Qt::ItemIsEnabled);
}

// Chooses the row of `value` as a user would: the row's signals fire.
// Picks the item titled `title` of a pop-up bound to a picker as the user
// does, and lets the choice reach the picker.
inline bool pickInPopUp(QComboBox& popUp, const QString& title)
{
    const int row = popUp.findText(title);
    if (row < 0)
        return false;
    popUp.setCurrentIndex(row);
    emit popUp.activated(row);
    QCoreApplication::processEvents();
    return true;
}

inline bool choose(QComboBox& popUp, const QVariant& value)
{
    const int row = popUp.findData(value);
    if (row < 0)
        return false;
    popUp.setCurrentIndex(row);
    return true;
}

inline ::testing::AssertionResult sameCondition(const PredicatePtr& actual, const PredicatePtr& expected)
{
    if (!actual || !expected)
        return actual == expected ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << (actual ? "built" : "built nothing") << ", expected "
                                                                  << (expected ? "a condition" : "nothing");
    if (actual->isEqual(*expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual->predicateFormat().toStdString() << " != "
                                         << expected->predicateFormat().toStdString();
}

} // namespace rowviewstest
