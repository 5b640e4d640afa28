#include "model/filesui/HelpBook.h"

#include "model/files/Common.h"

#include <QDesktopServices>

bool openHelpAnchor(const QString& anchor)
{
    const QUrl url = ComVantorel_FerloCommon::helpAnchorUrl(anchor);
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}
