/*
 * Turns each call into one line of text and passes it to record(), for a test to fetch with
 * records().
 */
#include "tests/support/fake_desktop/FakeDesktop.h"

void RecordingFileManager::ShowItems(const QStringList& uris, const QString& startupId)
{
    (void)startupId;
    record(QStringLiteral("ShowItems ") + uris.join(QLatin1Char(' ')));
}

void RecordingNotifier::postNotification(const QString& type, const QString& title, const QString& description,
                                    const QString& target, bool sticky, const QString& soundName)
{
    // Empty arguments keep their place: ("t", "A", "B", "x", true, "") becomes "t|A|B|x|sticky|".
    record(QStringList{type, title, description, target, sticky ? QStringLiteral("sticky") : QStringLiteral("plain"),
                       soundName}
               .join(QLatin1Char('|')));
}
