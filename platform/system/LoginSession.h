#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

namespace platform {

// Whether the user's login session is the one in front (not switched away from
// with fast user switching, not locked out to another seat's session). Best
// effort without D-Bus: systemd-logind publishes each session's state in
// /run/systemd/sessions/<id> ("STATE=active|online|closing", "ACTIVE=1") and
// each user's sessions in /run/systemd/users/<uid> ("DISPLAY=", "SESSIONS=").
// The session is the one named by $XDG_SESSION_ID, else the user's display
// session, else the user's first session. Without logind (no files, another
// init system) the state is Unknown, which isActive() treats as active: the
// process runs, so someone is logged in, and we would rather offer than stay
// silent.
class LoginSession {
public:
    enum class State { Active, Online, Closing, Unknown };

    // `runtimeRoot` is the folder logind writes to ("/run/systemd"); tests
    // pass a temporary tree and their own environment and user id.
    LoginSession();
    LoginSession(QString runtimeRoot, QProcessEnvironment environment, uid_t userId);

    // The session id in use, or "" when none could be found. Only ids made of
    // letters, digits, "-", "_" and "." (not starting with ".") are taken.
    QString sessionId() const;

    State state() const;
    bool isActive() const
    {
        const State current = state();
        return current == State::Active || current == State::Unknown;
    }

private:
    QString userSessionValue(const QString& key) const;

    QString root_;
    QProcessEnvironment environment_;
    uid_t userId_;
};

} // namespace platform
