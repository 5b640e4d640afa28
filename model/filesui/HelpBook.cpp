#include "model/filesui/HelpBook.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"

#include <QDesktopServices>

QUrl helpUrlForAnchor(const QString& anchor)
{
    const QUrl book = ComVantorel_FerloCommon::helpAnchorUrl(anchor);
    if (!book.isEmpty())
        return book;
    QUrl online(onlineHelpAddress);
    if (!anchor.isEmpty())
        online.setFragment(anchor);
    return online;
}

bool openHelpAnchor(const QString& anchor)
{
    const QUrl url = helpUrlForAnchor(anchor);
    if (QDesktopServices::openUrl(url))
        return true;
    PemmetLog(QStringLiteral("Could not open the help at %1.").arg(url.toString()));
    return false;
}
