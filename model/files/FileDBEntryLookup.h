#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

struct statx;
class ComVantorel_FerloRecordChanges;

// How the descendant lookup of the file data finds the record of one item in
// a "Contents" table of the folder's file database.
//
// The file database owns the real lookup (file identifiers, following items
// renamed outside the system through the file map, marking the entries seen
// in a walk) and installs it with setShared() when its library starts. Until
// one is installed the plain lookup applies: an item's record is the entry
// under its name, made empty when missing; no file map is kept and nothing is
// marked. That is enough for file data that is not joined to a database (the
// rule preview of loose files, tests).
//
// Lookups are called from any thread that walks a folder; an installed lookup
// must hold no state of its own (the tables it changes are the caller's).
class ComVantorel_FerloFileDBEntryLookup {
public:
    virtual ~ComVantorel_FerloFileDBEntryLookup() = default;

    // The record of the item `name` inside `contents`, the "Contents" table of
    // the folder at `directory` (for a saved search: `directory` is "" and
    // `name` the item's full path). The record is made or moved into
    // `contents` when needed; `fileMap` is the database's file map, or none.
    // *changed is set (never cleared) when the table or the map changed.
    // `itemStat`, when given, is the item's statx (link not followed, basic
    // stats and birth time) that the caller has just read: it stands for
    // the lookup's own read of the item's identity. `directoryFd`, when not
    // negative, is the caller's open descriptor of `directory` (the folder
    // its walk read the item from): whether another name still stands there
    // is asked of it rather than of the path. `changes`, when given, is told
    // each change the lookup makes to records other than making a new one.
    virtual platform::Dictionary fileDBEntryForName(platform::Dictionary contents,
                                                    const std::optional<platform::Dictionary>& fileMap,
                                                    const QString& directory, const QString& name, bool* changed,
                                                    const struct statx* itemStat, int directoryFd,
                                                    ComVantorel_FerloRecordChanges* changes) const = 0;

    // As fileDBEntryForName(), telling in *absent whether `contents` held no
    // entry under `name` before: a walk asks for each item, and a lookup
    // that finds or appends the name at once tells without hashing it again.
    // By default the table is asked first.
    virtual platform::Dictionary fileDBEntryNotingAbsence(platform::Dictionary contents,
                                                          const std::optional<platform::Dictionary>& fileMap,
                                                          const QString& directory, const QString& name,
                                                          bool* changed, const struct statx* itemStat,
                                                          int directoryFd, bool* absent,
                                                          ComVantorel_FerloRecordChanges* changes) const
    {
        *absent = !contents.contains(name);
        return fileDBEntryForName(std::move(contents), fileMap, directory, name, changed, itemStat, directoryFd,
                                  changes);
    }

    // The lookup in use: the installed one, or the plain one.
    static std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> shared();
    // Installs `lookup` for the whole process; none goes back to the plain one.
    static void setShared(std::shared_ptr<const ComVantorel_FerloFileDBEntryLookup> lookup);
};
