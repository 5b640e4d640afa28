#include "model/filesui/ImageReference.h"

#include <QDir>

QIcon ferloIconForImageReference(const QString& reference)
{
    if (reference.isEmpty())
        return QIcon();
    if (QDir::isAbsolutePath(reference))
        return QIcon(reference);
    return QIcon::fromTheme(reference);
}
