/*
 * Fills a window with condition rows built from sample predicates, for tests that need many kinds
 * of row at once. The constructor opens a row for each predicate and passes it to addRow, which
 * puts the content in the window's layout and keeps the row in rows_. The layout must therefore
 * exist before the first addRow. The destructor releases the contents while their rows are still
 * alive.
 */
#include "tests/pane/editor/rowviews/ConditionRowGallery.h"

#include "model/rules/PredicateProxyToken.h"

#include <QVBoxLayout>

namespace rowviewstest {

ConditionRowGallery::ConditionRowGallery()
{
    setWindowTitle(QStringLiteral("Condition rows"));
    auto* layout = new QVBoxLayout(this);
    // The null predicate at the end gives a row with no stored condition. The "in the last" value
    // is in seconds: 3 * 86400 = 259200, three days.
    const PredicatePtr stored[] = {
        leaf("name", "string ends with", "pdf"),
        leaf("subitemCount", "number greater", 12),
        leaf("isInvisible", "boolean is true", true),
        leaf("finderComment", "string is empty", Value()),
        leaf("sizeObject", "bytes greater", 2000000),
        leaf("dateAdded", "date in the last", 3 * 86400),
        leaf("modificationDate", "date before", keyPath("creationDate")),
        leaf("accessDate", "date after", platform::Date(700000000.0)),
        leaf("creationDate", "date before",
             Value(ComVantorel_FerloPredicateProxyToken::initWithName(QStringLiteral("when"), QStringLiteral("When")))),
        leaf("labelColor", "color is", 2),
        leaf("subitemCount", "number among the largest", -5),
        leaf("typeObject", "kind is", "public.image"),
        leaf("tags", "tags contain", Array{"work", "2026"}),
        leaf("currentDateProxy", "time matches recurrence", Value(recurrence(8, 30, 1, {2, 4, 6}, {}, {1, 7}))),
        any({leaf("name", "string is", "a")}, Group::anySibling),
        platform::PredicatePtr(),
    };
    for (const PredicatePtr& predicate : stored)
        addRow(openRow(predicate));
    // The predicate and its row must use the same small schema.
    addRow(openRow(leaf("colour", "listed is", "blue", smallSchema()), smallSchema()));
    OpenRow pending = openRow(nullptr);
    // The operator is picked before the row is moved into rows_, while pending still holds its
    // content.
    choose(*pending.simple().operatorPopUp(), QStringLiteral("string matches"));
    addRow(std::move(pending));
    layout->addStretch(1);
    // Measured after the last row is added, so the height covers them.
    resize(760, sizeHint().height());
}

ConditionRowGallery::~ConditionRowGallery()
{
    // The contents go before their rows.
    for (OpenRow& row : rows_)
        row.content.reset();
}

void ConditionRowGallery::addRow(OpenRow row)
{
    row.content->setParent(this);
    // The widget is handed to the layout before the move below empties row.
    layout()->addWidget(row.content.get());
    rows_.push_back(std::move(row));
}

} // namespace rowviewstest
