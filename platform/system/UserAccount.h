#pragma once

#include <QString>

#include <sys/types.h>

namespace platform {

// The account the process runs as, read from the account database (passwd,
// which also covers NSS sources such as LDAP) and the process itself.
class UserAccount {
public:
    // The real user id of the process.
    static uid_t userId();

    // The login name of that user; $USER when the account database has no
    // entry for the id (a container that runs with a bare uid), else "".
    static QString userName();

    // $HOME when it is an absolute path, else the home folder of the account
    // database, else "/" (the rule every desktop program follows).
    static QString homeDirectory();

    // The home folder as the account database records it, or "" without entry.
    static QString databaseHomeDirectory();

    // The user's login shell from the account database, or "" without entry.
    static QString loginShell();

    // The name of this machine (as `hostname` prints it).
    static QString hostName();
};

} // namespace platform
