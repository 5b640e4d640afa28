/*
 * Presents custom tokens as rows of a name and a type mark, and passes name edits on instead of
 * applying them. flags opens just the name column for editing, data fills the editor with the
 * visible name through the edit role, and setData hands the typed text to whoever listens to
 * nameEdited. Names and marks are read from the token at each call, so the model keeps no text of
 * its own that could go stale.
 */
#include "pane/editor/scripts/TokenListOutputModel.h"

#include "model/tokens/MatchToken.h"
#include "pemmet/Logging.h"

ComVantorel_FerloTokenListOutputModel::ComVantorel_FerloTokenListOutputModel(QObject* parent)
    : ComVantorel_FerloTokenListTableModel(mimeTypeName, parent)
{
}

std::shared_ptr<ComVantorel_FerloMatchToken> ComVantorel_FerloTokenListOutputModel::tokenAt(int row) const
{
    return entryAt(row).as<ComVantorel_FerloMatchToken>();
}

QString ComVantorel_FerloTokenListOutputModel::visibleName(const ComVantorel_FerloMatchToken& token)
{
    return ComVantorel_FerloMatchToken::withoutCustomPrefix(token.name());
}

QString ComVantorel_FerloTokenListOutputModel::typeMark(ComVantorel_FerloMatchToken::CustomType type)
{
    switch (type) {
    case ComVantorel_FerloMatchToken::customText:
        return QStringLiteral("\u2022");
    case ComVantorel_FerloMatchToken::customDate:
        return QStringLiteral("\u25E6");
    default:
        PemmetLog(QStringLiteral("Unknown custom token type."));
        return QStringLiteral("?");
    }
}

int ComVantorel_FerloTokenListOutputModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

Qt::ItemFlags ComVantorel_FerloTokenListOutputModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = ComVantorel_FerloTokenListTableModel::flags(index);
    if (index.isValid() && index.column() == nameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ComVantorel_FerloTokenListOutputModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const std::shared_ptr<ComVantorel_FerloMatchToken> token = tokenAt(index.row());
    // tokenAt may give null; the cell is then blank for every role, and the code below can
    // dereference the token.
    if (!token)
        return {};
    const bool typeCell = index.column() == typeColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return typeCell ? typeMark(ComVantorel_FerloMatchToken::CustomType(token->customTokenType())) : visibleName(*token);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        if (!typeCell)
            return visibleName(*token);
        return token->customTokenType() == ComVantorel_FerloMatchToken::customDate ? tr("Date token") : tr("Text token");
    case Qt::TextAlignmentRole:
        return typeCell ? QVariant(Qt::AlignCenter) : QVariant();
    default:
        return {};
    }
}

bool ComVantorel_FerloTokenListOutputModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != nameColumn || role != Qt::EditRole || index.row() >= count())
        return false;
    // Nothing is stored and no dataChanged is sent here, so the cell keeps the old name until the
    // token itself is renamed. The true result says that the edit was passed on, not that the text
    // was accepted as typed.
    emit nameEdited(index.row(), value.toString());
    return true;
}

QVariant ComVantorel_FerloTokenListOutputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == nameColumn ? tr("Token") : tr("Type");
}
