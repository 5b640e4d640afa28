#pragma once

#include <QIcon>
#include <QString>

// The icon of an image reference of the file model (see
// ComVantorel_FerloCommon): an absolute path is an image file, anything else
// an icon-theme name; "" is no icon (a null QIcon).
QIcon ferloIconForImageReference(const QString& reference);
