#pragma once

#include "platform/core/Error.h"

#include <QList>
#include <QString>

// The sweep's own account of what it moved into one sweep folder: the
// former absolute path and the entry type of each item. Putting items back
// reads only this record, never the folder's contents, so nothing that
// turns up in a folder of the Trash is ever placed anywhere.
//
// Records are XML property lists in a folder of our own (one per sweep
// folder, named by a hash of the folder's path), written atomically after
// every move, so an interrupted sweep still knows what it moved.
class FerloAppSweepRecord {
public:
    struct Item {
        QString path;
        quint64 type = 0;
        bool operator==(const Item&) const = default;
    };

    FerloAppSweepRecord(QString recordFolder, QString sweepFolder);

    const QString& sweepFolder() const { return sweepFolder_; }
    QString recordPath() const;
    const QList<Item>& items() const { return items_; }
    void setItems(QList<Item> items) { items_ = std::move(items); }
    void append(const Item& item) { items_.append(item); }

    // False when there is no record or it does not read as one; items with
    // a path that is not absolute and clean are dropped as unreadable.
    bool read(platform::Error* error);
    // Writes the record, or removes it when it holds no item.
    bool write(platform::Error* error) const;
    bool remove(platform::Error* error) const;

private:
    QString recordFolder_;
    QString sweepFolder_;
    QList<Item> items_;
};
