/*
 * Packs dragged row numbers into bytes, checks such bytes on the way back, and works out the order
 * a drop leads to. encode sorts the rows, decode insists on that order, and move relies on it,
 * since it appends the rows as given. No table is touched: the caller applies the order that move
 * returns.
 */
#include "pane/editor/scripts/TokenListRowMove.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

QByteArray ComVantorel_FerloTokenListRowMove::encode(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(rows.count());
    for (int row : rows)
        stream << quint32(row);
    return data;
}

std::optional<QList<int>> ComVantorel_FerloTokenListRowMove::decode(const QByteArray& data, int rowCount)
{
    constexpr qsizetype fieldSize = 4;
    if (rowCount <= 0 || rowCount > maxRows || data.size() < 2 * fieldSize || data.size() % fieldSize != 0)
        return std::nullopt;
    QDataStream stream(data);
    stream.setByteOrder(QDataStream::BigEndian);
    quint32 count = 0;
    stream >> count;
    // Sizes are compared before anything is read or reserved, so a claimed
    // count never makes room for rows the data does not hold.
    if (count == 0 || count > quint32(rowCount) || data.size() != fieldSize * (1 + qsizetype(count)))
        return std::nullopt;
    QList<int> rows;
    rows.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 row = 0;
        stream >> row;
        // The unsigned comparison comes before the cast, so a number above the int range is
        // refused and cannot turn negative.
        if (row >= quint32(rowCount) || (!rows.isEmpty() && int(row) <= rows.last()))
            return std::nullopt;
        rows.append(int(row));
    }
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    return rows;
}

ComVantorel_FerloTokenListRowMove::Result ComVantorel_FerloTokenListRowMove::move(int rowCount, const QList<int>& rows,
                                                                                 int dropRow)
{
    dropRow = std::clamp(dropRow, 0, rowCount);
    Result result;
    QList<int> rest;
    // The block lands at dropRow less the dragged rows above it, as those leave their places
    // first. With 5 rows, moving 1 and 3 above 4 gives 4 - 2 = 2, the rest 0, 2, 4 and the order
    // 0, 2, 1, 3, 4.
    for (int row = 0; row < rowCount; ++row) {
        if (rows.contains(row)) {
            if (row < dropRow)
                --result.firstMoved;
        } else {
            rest.append(row);
        }
    }
    result.firstMoved += dropRow;
    result.order = rest.mid(0, result.firstMoved);
    result.order.append(rows);
    result.order.append(rest.mid(result.firstMoved));
    return result;
}
