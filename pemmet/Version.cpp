#include "pemmet/Version.h"

#include <algorithm>

ComVantorel_PemmetVersion::ComVantorel_PemmetVersion(const QString& versionString)
    : string_(versionString), parts_(versionString.trimmed().split(QLatin1Char('.')))
{
}

qulonglong ComVantorel_PemmetVersion::majorVersion() const
{
    return parts_.value(0).toULongLong();
}

int ComVantorel_PemmetVersion::compare(const ComVantorel_PemmetVersion& other) const
{
    const qsizetype count = std::max(parts_.size(), other.parts_.size());
    for (qsizetype index = 0; index < count; ++index) {
        const QString a = parts_.value(index, QStringLiteral("0"));
        const QString b = other.parts_.value(index, QStringLiteral("0"));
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
