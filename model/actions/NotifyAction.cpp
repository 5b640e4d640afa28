/*
 * Turns a matching file into a notification. The message is rendered from the parameter's tokens
 * with values taken from the file, the clock and the rule, then written to the log and handed to
 * the event logger with the sticky option and the sound. The action succeeds even when there is no
 * event logger.
 */
#include "model/actions/NotifyAction.h"

#include "model/engine/EventLogger.h"
#include "model/files/FileData.h"
#include "model/files/String.h"
#include "model/rules/Rule.h"
#include "model/tokens/FormatToken.h"

#include "pemmet/Logging.h"

#include "platform/core/Clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

QString ComVantorel_FerloNotifyAction::messageForFile(const FilePtr& file) const
{
    // Its own formatting of the time: the shared date formatter keeps what the name patterns set.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(qint64(platform::Clock::currentDate().toUnixTime() * 1000.0));
    // Without an owning rule, "rule" stands for an empty text.
    const auto owner = rule();
    const platform::Dictionary values{
        {QStringLiteral("file"), file->name()->stringValue()},
        {QStringLiteral("time"), QLocale::system().toString(now.time(), QLocale::ShortFormat)},
        {QStringLiteral("rule"), owner ? owner->name() : QString()},
        {QStringLiteral("folder"), file->directory()->stringValue()},
    };
    return ComVantorel_FerloFormatToken::formattedStringFromTokens(parameter().toArray(), platform::Value(values), 0);
}

QString ComVantorel_FerloNotifyAction::soundName() const
{
    const QString sound = options().value(soundNameOption).toString();
    // Only the last extension is cut: "/a/My.Sound.aiff" gives "My.Sound". Text without a leading
    // slash is returned whole, dots included.
    return sound.startsWith(QLatin1Char('/')) ? QFileInfo(sound).completeBaseName() : sound;
}

bool ComVantorel_FerloNotifyAction::executeWithObject(const FilePtr& file, platform::Dictionary*)
{
    const QString title = localizedString("Ferlo Alert");
    const QString message = messageForFile(file);
    // Both texts go in through one arg() call, so a "%1" inside the message stays as it is.
    PemmetLog(QStringLiteral("%1: %2").arg(title, message));
    // Without objects the logger passes the text on as it stands, "%" signs and all.
    if (const auto logger = eventLogger())
        logger->logEvent(customMessageEvent, title, message, platform::Array(), platform::Value(file),
                         ComVantorel_FerloEventLogger::allDestinations,
                         options().value(makeStickyOption).toBool(), soundName());
    return true;
}
