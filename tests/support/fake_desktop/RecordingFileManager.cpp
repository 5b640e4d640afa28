/*
 * Flattens a ShowItems call into one recorded line, leaving out startupId.
 */
#include "tests/support/fake_desktop/RecordingFileManager.h"

void RecordingFileManager::ShowItems(const QStringList& uris, const QString& startupId)
{
    (void)startupId;
    record(QStringLiteral("ShowItems ") + uris.join(QLatin1Char(' ')));
}
