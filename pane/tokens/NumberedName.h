#pragma once

#include <QString>

#include <functional>

// The names the editors make unique by a number ("Invoice", "Invoice 1",
// "Invoice 2 (empty)"). They are built by joining the parts, never by
// formatting: the user's text may hold anything, "%1" included, and must
// come back exactly as typed.
struct ComVantorel_FerloNumberedName {
    // `base`, a space and `number`, then a space and `suffix` when one is given.
    static QString numbered(const QString& base, quint64 number, const QString& suffix = QString());
    // `first` when it is free, else numbered(base, n, suffix) for the
    // smallest n from 1 that `taken` does not claim.
    static QString firstFree(const QString& first, const QString& base, const QString& suffix,
                             const std::function<bool(const QString&)>& taken);
};
