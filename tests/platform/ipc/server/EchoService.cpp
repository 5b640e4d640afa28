#include "tests/platform/ipc/server/EchoService.h"

#include "platform/ipc/DBusCodec.h"
#include "tests/platform/ipc/server/EchoProtocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include <algorithm>

using platform::DBusCodec;

QDBusVariant EchoService::echo(const QDBusVariant& value)
{
    platform::Value decoded;
    platform::Error error;
    if (!DBusCodec::decode(QVariant::fromValue(value), &decoded, &error)) {
        replyWithError(error.description);
        return {};
    }
    const QDBusVariant encoded = DBusCodec::encodeVariant(decoded, &error);
    if (error.isSet())
        replyWithError(error.description);
    return encoded;
}

QVariantMap EchoService::echoDictionary(const QVariantMap& dictionary)
{
    platform::Dictionary decoded;
    platform::Error error;
    if (!DBusCodec::decodeDictionary(dictionary, &decoded, &error)) {
        replyWithError(error.description);
        return {};
    }
    return DBusCodec::encode(decoded, &error).toMap();
}

QDBusVariant EchoService::mirror(const QDBusVariant& value)
{
    return value;
}

QByteArray EchoService::echoArchive(const QByteArray& archive)
{
    platform::Error error;
    const QByteArray bytes = DBusCodec::unwrapArchive(archive, &error);
    if (error.isSet())
        replyWithError(error.description);
    return DBusCodec::wrapArchive(bytes).toByteArray();
}

void EchoService::answerAfter(int milliseconds)
{
    setDelayedReply(true);
    const QDBusMessage reply = message().createReply();
    QDBusConnection bus = connection();
    QTimer::singleShot(std::clamp(milliseconds, 0, echoprotocol::longestDelayMs), this,
                       [bus, reply]() mutable { bus.send(reply); });
}

void EchoService::record(const QString& note)
{
    // QtDBus reports the no-reply flag of a received message, but not its
    // no-auto-start flag.
    records_.append(note + (message().isReplyRequired() ? QStringLiteral(" (reply wanted)") : QString()));
}

QStringList EchoService::records() const
{
    return records_;
}

void EchoService::refuse()
{
    replyWithError(QStringLiteral("refused on purpose"));
}

void EchoService::leaveWithoutAnswer()
{
    setDelayedReply(true);
    QCoreApplication::quit();
}

void EchoService::replyWithError(const QString& text)
{
    sendErrorReply(QStringLiteral("com.vantorel.IpcTest.Error.Refused"), text);
}
