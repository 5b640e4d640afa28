#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ferlotest {

// logind (org.freedesktop.login1) as our watchers of the session, of sleep
// and of the clock hear it, served on a test's private bus:
// - the manager answers GetSessionByPID with the one session, unless the
//   process is outside any session (as one the bus started), when it fails;
// - user/self's "Display" names that session;
// - the session's "Active" answers as set;
// and it sends the manager's PrepareForSleep and the session's
// PropertiesChanged, as logind does.
//
//     ferlotest::FakeLogind logind;
//     ASSERT_TRUE(logind.publish(bus.connect()));
//     ASSERT_TRUE(logind.prepareForSleep(false));
//     logind.deliverTo(watchedConnection);
//
// Use from the thread that made it, which answers calls in its event loop.
class FakeLogind : public QDBusVirtualObject {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    static inline const QString managerPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_7");

    // Serves logind's objects and name on `connection`.
    bool publish(QDBusConnection connection);
    // Gives logind's name up: nobody answers for it any more.
    bool withdraw();
    // The connection it serves on, for sending as logind.
    QDBusConnection connection() const { return connection_; }

    // What a Get of the session's "Active" answers from now on; nothing is announced.
    void setActive(bool active) { active_ = active; }
    // The process belongs to no session: GetSessionByPID fails.
    void setOutsideSession(bool outside) { outsideSession_ = outside; }

    // The manager's PrepareForSleep, as logind sends it before a sleep
    // (true) and after waking (false).
    bool prepareForSleep(bool sleeping);
    // The same signal, for a sender that is not logind.
    static QDBusMessage prepareForSleepSignal(bool sleeping);
    // The session's PropertiesChanged for `interface`.
    bool announce(const QString& interface, const QVariantMap& changed, const QStringList& invalidated = {});
    // Sets "Active" and announces it.
    bool announceActive(bool active);

    // Returns once `listener` has had everything logind sent before, and
    // the event loop has handed it on. The bus keeps one sender's messages
    // in order for each receiver, so a ping from `listener` that came back
    // says so for that connection only.
    void deliverTo(QDBusConnection listener);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool answerManager(const QDBusMessage& message, const QDBusConnection& connection) const;
    bool answerProperty(const QDBusMessage& message, const QDBusConnection& connection) const;

    QDBusConnection connection_{QString()};
    bool active_ = true;
    bool outsideSession_ = false;
};

} // namespace ferlotest
