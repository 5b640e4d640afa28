#include "helper/upkeep/FerloVersionComparison.h"

#include <QStringList>

#include <algorithm>

int ComVantorel_FerloVersionComparison::compareVersion(const QString& first, const QString& second)
{
    const QStringList left = first.trimmed().split(QLatin1Char('.'));
    const QStringList right = second.trimmed().split(QLatin1Char('.'));
    const qsizetype parts = std::max(left.size(), right.size());
    for (qsizetype index = 0; index < parts; ++index) {
        const QString a = left.value(index, QStringLiteral("0"));
        const QString b = right.value(index, QStringLiteral("0"));
        bool aIsNumber = false;
        bool bIsNumber = false;
        const qulonglong aNumber = a.toULongLong(&aIsNumber);
        const qulonglong bNumber = b.toULongLong(&bIsNumber);
        if (aIsNumber && bIsNumber) {
            if (aNumber != bNumber)
                return aNumber < bNumber ? -1 : 1;
            continue;
        }
        if (const int order = a.compare(b); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}
