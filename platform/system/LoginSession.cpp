#include "platform/system/LoginSession.h"

#include "platform/system/SmallFileReader.h"
#include "platform/system/UserAccount.h"

#include <QHash>
#include <QRegularExpression>

namespace platform {

namespace {

constexpr qint64 maxFileSize = 64 * 1024;

// logind's state files are environment-style "KEY=value" lines.
QHash<QString, QString> readStateFile(const QString& path)
{
    QHash<QString, QString> answer;
    QByteArray text;
    if (!SmallFileReader::read(path, maxFileSize, &text, nullptr))
        return answer;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith('#'))
            answer.insert(QString::fromUtf8(line.left(equals)).trimmed(), QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return answer;
}

// An id taken from the environment or a file becomes part of a path: only a
// plain name is accepted.
bool isSafeId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*$"));
    return pattern.match(id).hasMatch();
}

} // namespace

LoginSession::LoginSession()
    : LoginSession(QStringLiteral("/run/systemd"), QProcessEnvironment::systemEnvironment(), UserAccount::userId())
{
}

LoginSession::LoginSession(QString runtimeRoot, QProcessEnvironment environment, uid_t userId)
    : root_(std::move(runtimeRoot)), environment_(std::move(environment)), userId_(userId)
{
}

QString LoginSession::userSessionValue(const QString& key) const
{
    return readStateFile(root_ + QStringLiteral("/users/") + QString::number(userId_)).value(key);
}

QString LoginSession::sessionId() const
{
    const QString fromEnvironment = environment_.value(QStringLiteral("XDG_SESSION_ID")).trimmed();
    if (!fromEnvironment.isEmpty())
        return isSafeId(fromEnvironment) ? fromEnvironment : QString();
    QString id = userSessionValue(QStringLiteral("DISPLAY"));
    if (id.isEmpty())
        id = userSessionValue(QStringLiteral("SESSIONS")).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return isSafeId(id) ? id : QString();
}

LoginSession::State LoginSession::state() const
{
    const QString id = sessionId();
    if (id.isEmpty())
        return State::Unknown;
    const QHash<QString, QString> session = readStateFile(root_ + QStringLiteral("/sessions/") + id);
    if (session.isEmpty())
        return State::Unknown;
    // A session of another user (a stale or forged id) says nothing about ours.
    const QString uid = session.value(QStringLiteral("UID"));
    if (!uid.isEmpty() && uid != QString::number(userId_))
        return State::Unknown;
    const QString state = session.value(QStringLiteral("STATE"));
    if (state == QLatin1String("active"))
        return State::Active;
    if (state == QLatin1String("online"))
        return State::Online;
    if (state == QLatin1String("closing"))
        return State::Closing;
    if (session.value(QStringLiteral("ACTIVE")) == QLatin1String("1"))
        return State::Active;
    return session.contains(QStringLiteral("ACTIVE")) ? State::Online : State::Unknown;
}

} // namespace platform
