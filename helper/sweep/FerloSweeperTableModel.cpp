/*
 * Presents the sweep entries as a flat table and checks on disk, each time a cell is read, whether
 * the entry's file still exists. The choices are kept in the shared entries, while the size texts
 * are worked out once in setEntries and matched to the entries by row. Reading a checked entry
 * that has vanished unchecks it and emits vanishedEntryShown, which leaves it to the receiver to
 * drop the row.
 */
#include "helper/sweep/FerloSweeperTableModel.h"

#include "model/filesui/ImageReference.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>

namespace {

// Text that is not a whole number is passed through unchanged. Below 1000 the bytes are counted
// out, above that the units go in steps of 1000: 999 gives "999 bytes" and 1500 gives "1.5 kB" in
// an English locale.
QString readableSize(const QString& bytes)
{
    bool ok = false;
    const qint64 value = bytes.toLongLong(&ok);
    if (!ok)
        return bytes;
    if (value < 1000)
        return value == 1 ? FerloSweeperTableModel::tr("1 byte") : FerloSweeperTableModel::tr("%1 bytes").arg(value);
    return QLocale().formattedDataSize(value, 1, QLocale::DataSizeSIFormat);
}

// The theme's icon for the item's kind, else the style's file or folder icon.
QIcon iconForEntry(const ComVantorel_FerloAppSweepEntry& entry)
{
    const QIcon themed = ferloIconForImageReference(entry.icon());
    // An icon object can exist without a picture in any size, so both are tested.
    if (!themed.isNull() && !themed.availableSizes().isEmpty())
        return themed;
    return QFileIconProvider().icon(QFileInfo(entry.path()));
}

} // namespace

FerloSweeperTableModel::FerloSweeperTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void FerloSweeperTableModel::setEntries(QList<FerloAppSweepEntryPtr> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    // Rebuilt inside the reset, so no view sees sizes that belong to other rows. The loop reads
    // entries_, as the parameter has been moved from.
    sizes_.clear();
    for (const FerloAppSweepEntryPtr& entry : std::as_const(entries_))
        sizes_.append(readableSize(entry->displaySize()));
    endResetModel();
}

bool FerloSweeperTableModel::isFileValid(const ComVantorel_FerloAppSweepEntry& entry)
{
    struct stat status;
    // lstat looks at a link itself, so a link whose target is gone still counts as present. Any
    // failure counts as vanished, including a folder that may not be searched.
    return ::lstat(QFile::encodeName(entry.path()).constData(), &status) == 0;
}

int FerloSweeperTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

int FerloSweeperTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags FerloSweeperTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const ComVantorel_FerloAppSweepEntry& entry = *entries_.at(index.row());
    // Without ItemIsEnabled the table view ignores clicks and Space on this row.
    if (!isFileValid(entry))
        return Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == CheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant FerloSweeperTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    ComVantorel_FerloAppSweepEntry& entry = *entries_.at(index.row());
    const bool valid = isFileValid(entry);
    // Unchecking first means the signal comes once per vanished choice, as the next read finds the
    // entry unchecked. An entry that was already unchecked gives no signal and merely shows as
    // disabled. The signal goes out in the middle of a read, so a receiver must not reset the
    // model straight away.
    if (!valid && entry.doUninstall()) {
        entry.setDoUninstall(false);
        emit vanishedEntryShown();
    }
    switch (role) {
    case Qt::CheckStateRole:
        return index.column() == CheckColumn ? QVariant(entry.doUninstall() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DisplayRole:
        // Items of one name ("gizmo" in three folders) differ by their folder.
        if (index.column() == NameColumn)
            return entry.displayName() + QLatin1Char('\n') + entry.displayFolder();
        if (index.column() == SizeColumn)
            return sizes_.value(index.row());
        return {};
    case Qt::DecorationRole:
        return index.column() == NameColumn ? QVariant(iconForEntry(entry)) : QVariant();
    case Qt::ToolTipRole:
        return entry.displayPath();
    case Qt::AccessibleTextRole:
        return index.column() == CheckColumn ? tr("%1 in %2").arg(entry.displayName(), entry.displayFolder())
                                             : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant FerloSweeperTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case SizeColumn:
        return tr("Size");
    default:
        return QString();
    }
}

void FerloSweeperTableModel::choicesChanged()
{
    // With no entries the last row would be -1, which makes no valid index.
    if (!entries_.isEmpty())
        emit dataChanged(index(0, CheckColumn), index(int(entries_.size()) - 1, CheckColumn), {Qt::CheckStateRole});
}
