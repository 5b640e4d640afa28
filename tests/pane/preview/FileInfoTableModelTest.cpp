// The table of the file info panel: only the shown load's rows and values
// reach it, a late value finds its own row, and the custom attributes'
// header is placed by the batch that brought it.

#include "pane/preview/FileInfoTableModel.h"

#include <gtest/gtest.h>

namespace {

ComVantorel_FerloFileInfoRow row(int id, const QString& attribute, const QString& name, const QString& value)
{
    ComVantorel_FerloFileInfoRow row;
    row.id = id;
    row.attribute = attribute;
    row.displayAttribute = name;
    row.displayValue = value;
    return row;
}

ComVantorel_FerloFileInfoBatch batch(quint64 generation, ComVantorel_FerloFileInfoRows rows,
                                     std::optional<int> header = std::nullopt)
{
    return {generation, std::move(rows), header};
}

} // namespace

// Two attributes may share a display name (a vocabulary size and a
// metadata size): a late value changes the row it was measured for only,
// and one of an earlier load changes nothing.
TEST(FileInfoTableModelTest, ALateValueReplacesItsOwnRowOnly)
{
    ComVantorel_FerloFileInfoTableModel model;
    model.startLoad(1);
    model.append(batch(1, {row(1, "sizeObject", "Size", "Calculating…"),
                           row(2, "ferlospot:kMDItemFSSize", "Size", "4 KB")}));
    model.startLoad(2);
    // Each load numbers its rows from 1: the earlier load's size row had the id
    // of this load's metadata row.
    model.append(batch(2, {row(1, "ferlospot:kMDItemFSSize", "Size", "4 KB"),
                           row(2, "sizeObject", "Size", "Calculating…")}));

    model.updateValue({1, 1, "9 MB"}); // the earlier load's size
    EXPECT_EQ(model.rows().at(0).displayValue, QStringLiteral("4 KB"));
    EXPECT_EQ(model.rows().at(1).displayValue, QStringLiteral("Calculating…"));

    model.updateValue({2, 2, "12 KB"});
    EXPECT_EQ(model.rows().at(0).displayValue, QStringLiteral("4 KB"));
    EXPECT_EQ(model.rows().at(1).displayValue, QStringLiteral("12 KB"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("12 KB"));

    // A value can overtake the batch of its row: it waits for the row.
    model.updateValue({2, 3, "Hello"});
    model.append(batch(2, {row(3, "textContent", "Text", "Loading…")}));
    EXPECT_EQ(model.rows().at(2).displayValue, QStringLiteral("Hello"));
}

// Batches of a load that is no longer shown are dropped, header included;
// the header's row is where its batch put it among the rows before it.
TEST(FileInfoTableModelTest, OnlyTheShownLoadsBatchesArriveWithTheirHeader)
{
    ComVantorel_FerloFileInfoTableModel model;
    model.startLoad(3);
    EXPECT_EQ(model.customTokenHeaderRow(), -1);
    model.append(batch(3, {row(1, "name", "Name", "a.pdf"), row(2, "extension", "Extension", "pdf")}));
    model.append(batch(2, {row(1, "FERLO_CUSTOM_TOKEN_DIVIDER_ROW", "Custom Attributes", "")}, 0));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.customTokenHeaderRow(), -1);

    const QString header = ComVantorel_FerloFileInfoRow::customTokenDividerKey;
    model.append(batch(3, {row(3, "kind", "Kind", "PDF"), row(4, header, "Custom Attributes", ""),
                           row(5, "year", "year", "2026")},
                       1));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.customTokenHeaderRow(), 3);
    EXPECT_TRUE(model.index(3, 0).data(ComVantorel_FerloFileInfoTableModel::headerRole).toBool());

    model.startLoad(4);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.customTokenHeaderRow(), -1);
}
