/*
 * Picks a row's error text by early returns, so lastErrorTime is read only when no evaluation
 * error hides lastErrorText.
 */
#include "pane/preview/FolderPreviewResult.h"

#include <QLocale>

QString ComVantorel_FerloFolderPreviewResult::displayError() const
{
    if (!errorString.isEmpty())
        return errorString;
    if (lastErrorText.isEmpty())
        return {};
    if (!lastErrorTime.isValid())
        return lastErrorText;
    return QStringLiteral("%1 : %2").arg(QLocale().toString(lastErrorTime, QLocale::ShortFormat), lastErrorText);
}
