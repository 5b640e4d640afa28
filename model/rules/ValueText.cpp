#include "model/rules/ValueText.h"

#include "model/files/Array.h"
#include "model/files/ValueWrapper.h"
#include "pemmet/FileAlias.h"

#include <QStringList>

using platform::Value;

QString ComVantorel_FerloValueText::ferloDisplayValue(const Value& value)
{
    return ComVantorel_FerloValueWrapper::displayValueOf(value);
}

QString ComVantorel_FerloValueText::ferloSearchText(const Value& value)
{
    if (const auto alias = value.as<ComVantorel_PemmetFileAlias>()) {
        QString path = alias->path();
        if (path.isEmpty())
            path = alias->lastResolvedPath();
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    const Value plain = value.as<ComVantorel_FerloArray>() ? ComVantorel_FerloValueWrapper::unwrapped(value) : value;
    if (plain.isArray()) {
        QStringList parts;
        for (const Value& element : plain.toArray())
            parts.append(ferloDisplayValue(element));
        return parts.join(QLatin1Char(' '));
    }
    return ferloDisplayValue(value);
}
