/*
 * Flattens a notification into one recorded line, with the flag spelled out as a word.
 */
#include "tests/support/fake_desktop/RecordingNotifier.h"

void RecordingNotifier::postNotification(const QString& type, const QString& title, const QString& description,
                                    const QString& target, bool sticky, const QString& soundName)
{
    // An empty soundName still leaves its "|" at the end.
    record(QStringList{type, title, description, target, sticky ? QStringLiteral("sticky") : QStringLiteral("plain"),
                       soundName}
               .join(QLatin1Char('|')));
}
