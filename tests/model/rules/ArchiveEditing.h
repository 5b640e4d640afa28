#pragma once

#include "platform/core/PropertyList.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Edits the object table of a keyed archive, to make archives the archiver
// never writes: references rewired into cycles, stored numbers out of range.
// Entries are shared dictionaries, so setting a value on one edits the archive.
class ArchiveEditing {
public:
    explicit ArchiveEditing(const QByteArray& archive)
        : archive_(platform::PropertyList::read(archive).toDictionary()),
          objects_(archive_.value(QStringLiteral("$objects")).toArray())
    {
    }

    bool isValid() const { return objects_.count() > 1; }

    QString classOf(std::uint64_t uid) const
    {
        const platform::Value classRef = entry(uid).value(QStringLiteral("$class"));
        if (!classRef.isUid())
            return QString();
        return entry(classRef.toUid().index).value(QStringLiteral("$classname")).toString();
    }

    // The entries of one class, in table order.
    QList<std::uint64_t> entriesOfClass(const QString& className) const
    {
        QList<std::uint64_t> found;
        for (qsizetype i = 0; i < objects_.count(); ++i)
            if (classOf(std::uint64_t(i)) == className)
                found << std::uint64_t(i);
        return found;
    }

    platform::Dictionary entry(std::uint64_t uid) const
    {
        return uid < std::uint64_t(objects_.count()) ? objects_.at(qsizetype(uid)).toDictionary() : platform::Dictionary();
    }

    // The entry that `key` of entry `uid` refers to.
    std::uint64_t referenceOf(std::uint64_t uid, const QString& key) const
    {
        return entry(uid).value(key).toUid().index;
    }

    // Makes the collection entry `collection` hold exactly `elements`.
    void setElements(std::uint64_t collection, const QList<std::uint64_t>& elements)
    {
        platform::Array refs;
        for (std::uint64_t element : elements)
            refs.append(platform::Uid{element});
        entry(collection).setValue(QStringLiteral("NS.objects"), refs);
    }

    void setEntry(std::uint64_t uid, const platform::Value& value) { objects_.replace(qsizetype(uid), value); }

    // Adds an entry at the end of the table; answers its reference.
    std::uint64_t append(const platform::Value& value)
    {
        objects_.append(value);
        return std::uint64_t(objects_.count() - 1);
    }

    // Entry `uid` with every reference replaced by what it refers to (a
    // class by its name), as far as `depth` levels: two archives that store
    // an object alike give equal trees, however their tables are numbered.
    platform::Value storedTree(std::uint64_t uid, int depth = 32) const
    {
        if (uid >= std::uint64_t(objects_.count()) || depth == 0)
            return platform::Value();
        const platform::Value entry = objects_.at(qsizetype(uid));
        if (entry.isString() && entry.toString() == QStringLiteral("$null"))
            return platform::Value();
        if (!entry.isDictionary())
            return entry;
        platform::Dictionary tree;
        for (const auto& [key, value] : entry.toDictionary()) {
            if (key == QStringLiteral("$class"))
                tree.setValue(key, classOf(uid));
            else if (value.isUid())
                tree.setValue(key, storedTree(value.toUid().index, depth - 1));
            else if (value.isArray()) {
                platform::Array elements;
                for (const platform::Value& element : value.toArray())
                    elements.append(element.isUid() ? storedTree(element.toUid().index, depth - 1) : element);
                tree.setValue(key, elements);
            } else
                tree.setValue(key, value);
        }
        return tree;
    }

    qsizetype count() const { return objects_.count(); }
    platform::Array objects() const { return objects_; }

    QByteArray bytes() const { return platform::PropertyList::write(archive_, platform::PropertyListFormat::Binary); }

private:
    platform::Dictionary archive_;
    platform::Array objects_;
};
