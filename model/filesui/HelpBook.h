#pragma once

#include <QString>

// Opens `anchor` of the bundle's help book (ComVantorel_FerloCommon::
// helpAnchorUrl) with the desktop's handler for HTML files. False when the
// bundle has no help book or the desktop could not open it.
bool openHelpAnchor(const QString& anchor);
