#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// How rows of the script attribute list move when they are dragged within
// their table, and what a drag carries: the dragged row numbers as a plain
// list of integers, never an archive of objects, since anything on the
// desktop may offer data of the table's type.
//
// Rows move as a block: dropped above row `dropRow`, the dragged rows land
// there in their own order, and the others keep theirs.
class ComVantorel_FerloTokenListRowMove {
public:
    // No list holds more rows than this; a drag saying otherwise is refused.
    static constexpr int maxRows = 4096;

    // The new order of a table after the move, as the old row of each new
    // row, and the new row of the first moved one.
    struct Result {
        QList<int> order;
        int firstMoved = 0;
    };

    // The rows as drag data: a 32-bit big-endian count followed by as many
    // 32-bit big-endian row numbers, ascending, each once.
    static QByteArray encode(QList<int> rows);
    // The rows of `data` for a table of `rowCount` rows; none unless the
    // data is exactly one such list, not empty, ascending without repeats,
    // every row inside the table.
    static std::optional<QList<int>> decode(const QByteArray& data, int rowCount);
    // Moves `rows` (ascending, distinct, inside the table) above `dropRow`
    // (0 to rowCount; rowCount is below the last row).
    static Result move(int rowCount, const QList<int>& rows, int dropRow);
};
