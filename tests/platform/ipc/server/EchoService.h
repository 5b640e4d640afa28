#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The server side of the IPC tests: echoes values through the codec, mirrors
// raw arguments, answers late on request and records one-way messages.
class EchoService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.IpcTest.Echo")

public slots:
    // Decodes the value and encodes it again; a malformed value gets an error reply.
    QDBusVariant echo(const QDBusVariant& value);
    QVariantMap echoDictionary(const QVariantMap& dictionary);
    // Answers the argument exactly as it arrived, without decoding it.
    QDBusVariant mirror(const QDBusVariant& value);
    // Unwraps keyed-archive bytes and sends them back wrapped again.
    QByteArray echoArchive(const QByteArray& archive);
    // Answers after `milliseconds` (at most echoprotocol::longestDelayMs)
    // without blocking the server meanwhile.
    void answerAfter(int milliseconds);
    // Records a note, marked when the message that brought it wanted a reply.
    void record(const QString& note);
    QStringList records() const;
    // Always answers with an error.
    void refuse();
    // Ends the server without answering.
    void leaveWithoutAnswer();

private:
    void replyWithError(const QString& text);

    QStringList records_;
};
