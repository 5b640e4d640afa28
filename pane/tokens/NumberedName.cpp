/*
 * Builds numbered names by joining, and finds a free one by asking the caller's test about each
 * candidate in turn.
 */
#include "pane/tokens/NumberedName.h"

QString ComVantorel_FerloNumberedName::numbered(const QString& base, quint64 number, const QString& suffix)
{
    QString name = base + QLatin1Char(' ') + QString::number(number);
    if (!suffix.isEmpty())
        name += QLatin1Char(' ') + suffix;
    return name;
}

QString ComVantorel_FerloNumberedName::firstFree(const QString& first, const QString& base, const QString& suffix,
                                                 const std::function<bool(const QString&)>& taken)
{
    if (!taken(first))
        return first;
    // Ends only once `taken` returns false; with "A" and "A 1" taken, "A 2" results.
    for (quint64 n = 1;; ++n) {
        QString candidate = numbered(base, n, suffix);
        if (!taken(candidate))
            return candidate;
    }
}
