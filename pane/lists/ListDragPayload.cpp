/*
 * Turns a dragged row and its rule indexes into one line of text and back. Decoding checks size,
 * session and field count before parsing numbers, and the first bad field discards the whole
 * payload.
 */
#include "pane/lists/ListDragPayload.h"

#include <QUuid>

#include <limits>

namespace {

std::optional<int> parseCount(const QByteArray& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Parsing in 64 bits lets 2147483648 be refused instead of wrapping in the cast to int;
    // toLongLong accepts a leading plus, so that is refused separately.
    if (!ok || value < 0 || value > std::numeric_limits<int>::max() || text.startsWith('+'))
        return std::nullopt;
    return int(value);
}

} // namespace

QByteArray ComVantorel_FerloListDragPayload::encode() const
{
    QByteArrayList indexTexts;
    for (int index : indexes)
        indexTexts.append(QByteArray::number(index));
    return session + ' ' + QByteArray::number(row) + ' ' + indexTexts.join(',');
}

std::optional<ComVantorel_FerloListDragPayload> ComVantorel_FerloListDragPayload::decode(const QByteArray& data,
                                                                                       const QByteArray& session)
{
    if (data.size() > maxSize || session.isEmpty())
        return std::nullopt;
    const QByteArrayList parts = data.split(' ');
    if (parts.size() != 3 || parts[0] != session)
        return std::nullopt;
    ComVantorel_FerloListDragPayload payload{session, -1, {}};
    const std::optional<int> row = parseCount(parts[1]);
    if (!row)
        return std::nullopt;
    payload.row = *row;
    // Splitting an empty text yields one empty piece, which parseCount would refuse, so a drag
    // without indexes returns here.
    if (parts[2].isEmpty())
        return payload;
    for (const QByteArray& text : parts[2].split(',')) {
        const std::optional<int> index = parseCount(text);
        // Strictly ascending: "2,5" passes, "5,2" and "2,2" do not.
        if (!index || (!payload.indexes.isEmpty() && *index <= payload.indexes.last()))
            return std::nullopt;
        payload.indexes.append(*index);
    }
    return payload;
}

QByteArray ComVantorel_FerloListDragPayload::newSession()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}
