// Reordering the rows of the script attribute list: where dragged rows
// land, what a drag carries, and that data not made by the table itself is
// refused whole.

#include "pane/editor/scripts/TokenListInputModel.h"
#include "pane/editor/scripts/TokenListOutputModel.h"
#include "pane/editor/scripts/TokenListRowMove.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QSignalSpy>

namespace {

using RowMove = ComVantorel_FerloTokenListRowMove;

// Rows are numbered as they stand before the move, and dropRow names the gap above that row, so a
// dropRow equal to rowCount is the gap below the last row. In order, each position holds the old
// number of the row that ends up there; firstMoved is the new position of the block's first row.
struct MoveCase {
    const char* what;
    int rowCount;
    QList<int> rows;
    int dropRow;
    QList<int> order;
    int firstMoved;
};

TEST(TokenListRowMoveTest, DraggedRowsLandAsOneBlockInTheirOrderAtTheDropRow)
{
    // The block starts at the drop row less the dragged rows that stood above it. Rows 1 and 3
    // dropped above row 5 leave 0, 2, 4 in front, so the block begins at 5 - 2 = 3. A drop row of
    // 9 in a table of four acts as 4, and less the one dragged row that gives 3.
    const MoveCase cases[] = {
        {"rows 4 and 5 above row 2", 6, {4, 5}, 2, {0, 1, 4, 5, 2, 3}, 2},
        {"rows 1 and 3 above row 5", 6, {1, 3}, 5, {0, 2, 4, 1, 3, 5}, 3},
        {"rows around the drop row", 6, {0, 5}, 3, {1, 2, 0, 5, 3, 4}, 2},
        {"first row below the last", 6, {0}, 6, {1, 2, 3, 4, 5, 0}, 5},
        {"last row to the top", 6, {5}, 0, {5, 0, 1, 2, 3, 4}, 0},
        {"a block onto itself", 6, {2, 3}, 3, {0, 1, 2, 3, 4, 5}, 2},
        {"every row", 3, {0, 1, 2}, 1, {0, 1, 2}, 0},
        {"a drop row beyond the end", 4, {1}, 9, {0, 2, 3, 1}, 3},
    };
    for (const MoveCase& c : cases) {
        const RowMove::Result result = RowMove::move(c.rowCount, c.rows, c.dropRow);
        EXPECT_EQ(result.order, c.order) << c.what;
        EXPECT_EQ(result.firstMoved, c.firstMoved) << c.what;
    }
}

// Builds the expected bytes without using encode, so a change of format shows up here. QDataStream
// writes each quint32 as four big-endian bytes by default.
QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    for (quint32 value : values)
        stream << value;
    return data;
}

TEST(TokenListRowMoveTest, DragDataIsAPlainListOfRowsThatDecodesOnlyWhenSoundForTheTable)
{
    // The first word is the count of rows, taken after sorting and dropping repeats: {5, 4, 5}
    // becomes 2, then 4 and 5.
    EXPECT_EQ(RowMove::encode({5, 4, 5}), words({2, 4, 5}));
    EXPECT_EQ(RowMove::decode(RowMove::encode({4, 5}), 6), (QList<int>{4, 5}));

    // All of these are decoded for a table of six rows, so sound rows run from 0 to 5. 0xFFFFFFFF
    // is -1 when read as a signed word. The count 0x40000000 times four bytes is 2^32, which wraps
    // to 0 in 32 bits, so a length check done in 32-bit arithmetic would miss it.
    const struct {
        const char* what;
        QByteArray data;
    } refused[] = {
        {"nothing", QByteArray()},
        {"a count alone", words({1})},
        {"no rows", words({0})},
        {"a row outside the table", words({1, 6})},
        {"a negative row", words({1, 0xFFFFFFFF})},
        {"more rows than the table", words({7, 0, 1, 2, 3, 4, 5, 5})},
        {"a count the data does not hold", words({0x40000000, 1})},
        {"fewer rows than counted", words({3, 1, 2})},
        {"bytes after the rows", words({1, 2, 3})},
        {"a torn word", words({1, 2}) + QByteArray(1, '\0')},
        {"rows out of order", words({2, 5, 4})},
        {"a row twice", words({2, 3, 3})},
        {"a keyed archive", QByteArrayLiteral("bplist00\xd4\x01\x02\x03\x04")},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(RowMove::decode(c.data, 6)) << c.what;
    // The data itself is well formed, one row numbered 0, but a table without rows has no row 0.
    EXPECT_FALSE(RowMove::decode(words({1, 0}), 0)) << "an empty table";
}

// Each text carries its starting position, so the texts after a move read as the old row numbers.
platform::Array letters(int count)
{
    platform::Array entries;
    for (int i = 0; i < count; ++i)
        entries.append(QStringLiteral("A%1").arg(i));
    return entries;
}

QStringList texts(const platform::Array& entries)
{
    QStringList list;
    for (const platform::Value& entry : entries)
        list.append(entry.toString());
    return list;
}

// The caller owns what mimeData returns, hence the unique_ptr. The indexes keep the order of rows,
// which lets a test hand over a selection made from the bottom up.
std::unique_ptr<QMimeData> dragOf(const QAbstractItemModel& model, const QList<int>& rows)
{
    QModelIndexList indexes;
    for (int row : rows)
        indexes.append(model.index(row, 0));
    return std::unique_ptr<QMimeData>(model.mimeData(indexes));
}

TEST(TokenListRowMoveTest, ADropAboveOrOntoARowMovesTheDraggedEntriesAndSelectsThem)
{
    ComVantorel_FerloTokenListInputModel model;
    model.setEntries(letters(6));
    // Connected after the entries are set, so the count below covers the drop alone.
    QSignalSpy moved(&model, &ComVantorel_FerloTokenListTableModel::rowsMovedTo);

    // Above row 2 (between rows 1 and 2).
    const std::unique_ptr<QMimeData> drag = dragOf(model, {5, 4});
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->formats(), QStringList{QStringLiteral("com.vantorel.Ferlo.AppleScriptInputAttribute")});
    // Row 2 with an invalid parent is how Qt reports a drop between rows 1 and 2.
    ASSERT_TRUE(model.dropMimeData(drag.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    EXPECT_EQ(texts(model.entries()), QStringList({"A0", "A1", "A4", "A5", "A2", "A3"}));
    ASSERT_EQ(moved.count(), 1);
    // A4 and A5 now fill rows 2 and 3. The second argument is 2 as well, so it is not the number
    // of the last moved row.
    EXPECT_EQ(moved.at(0), (QList<QVariant>{2, 2}));

    // Onto a row means above it.
    model.setEntries(letters(6));
    const std::unique_ptr<QMimeData> onto = dragOf(model, {4, 5});
    // For a drop onto an item Qt passes -1 for row and column and the item as parent, so the
    // target row has to come from the parent.
    ASSERT_TRUE(model.dropMimeData(onto.get(), Qt::MoveAction, -1, -1, model.index(2, 0)));
    EXPECT_EQ(texts(model.entries()), QStringList({"A0", "A1", "A4", "A5", "A2", "A3"}));

    // Below the last row.
    model.setEntries(letters(3));
    const std::unique_ptr<QMimeData> toEnd = dragOf(model, {0});
    // With -1 and no parent either, the drop fell on the empty space, and the block goes to the
    // end.
    ASSERT_TRUE(model.dropMimeData(toEnd.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_EQ(texts(model.entries()), QStringList({"A1", "A2", "A0"}));
}

TEST(TokenListRowMoveTest, EachTableRefusesTheOtherTablesRowsAndDataItDidNotMake)
{
    ComVantorel_FerloTokenListInputModel inputs;
    inputs.setEntries(letters(4));
    ComVantorel_FerloTokenListOutputModel outputs;
    outputs.setEntries(letters(4));

    // Both tables have four rows, so row 3 would fit either one; what differs is the table the
    // drag came from.
    const std::unique_ptr<QMimeData> outputDrag = dragOf(outputs, {3});
    EXPECT_FALSE(inputs.canDropMimeData(outputDrag.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(inputs.dropMimeData(outputDrag.get(), Qt::MoveAction, 0, 0, QModelIndex()));

    const std::unique_ptr<QMimeData> copy = dragOf(inputs, {3});
    // The data is the table's own and the row exists; the copy action alone makes the drop fail.
    EXPECT_FALSE(inputs.dropMimeData(copy.get(), Qt::CopyAction, 0, 0, QModelIndex()));

    QMimeData hostile;
    // Row 1 exists and row 9 does not. The sound row must not move on its own.
    hostile.setData(ComVantorel_FerloTokenListInputModel::mimeTypeName, words({2, 1, 9}));
    EXPECT_FALSE(inputs.dropMimeData(&hostile, Qt::MoveAction, 0, 0, QModelIndex()));
    hostile.setData(ComVantorel_FerloTokenListInputModel::mimeTypeName, words({0x7FFFFFFF}));
    EXPECT_FALSE(inputs.dropMimeData(&hostile, Qt::MoveAction, 0, 0, QModelIndex()));
    // Checked after all the refused drops, so one that changed the entries and still returned
    // false would be caught.
    EXPECT_EQ(texts(inputs.entries()), QStringList({"A0", "A1", "A2", "A3"}));
    EXPECT_EQ(texts(outputs.entries()), QStringList({"A0", "A1", "A2", "A3"}));
}

} // namespace
