#include "platform/system/UserAccount.h"

#include <QDir>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

struct PasswdFields {
    QString name;
    QString home;
    QString shell;
};

// getpwuid_r with a buffer that grows on ERANGE, so long NSS records are read whole.
bool lookUpPasswd(uid_t uid, PasswdFields* fields)
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* result = nullptr;
        const int rc = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !result)
            return false;
        fields->name = QString::fromLocal8Bit(entry.pw_name ? entry.pw_name : "");
        fields->home = QString::fromLocal8Bit(entry.pw_dir ? entry.pw_dir : "");
        fields->shell = QString::fromLocal8Bit(entry.pw_shell ? entry.pw_shell : "");
        return true;
    }
}

} // namespace

uid_t UserAccount::userId()
{
    return getuid();
}

QString UserAccount::userName()
{
    PasswdFields fields;
    if (lookUpPasswd(userId(), &fields) && !fields.name.isEmpty())
        return fields.name;
    return qEnvironmentVariable("USER");
}

QString UserAccount::homeDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home);
    const QString recorded = databaseHomeDirectory();
    return QDir::isAbsolutePath(recorded) ? QDir::cleanPath(recorded) : QStringLiteral("/");
}

QString UserAccount::databaseHomeDirectory()
{
    PasswdFields fields;
    return lookUpPasswd(userId(), &fields) ? fields.home : QString();
}

QString UserAccount::loginShell()
{
    PasswdFields fields;
    return lookUpPasswd(userId(), &fields) ? fields.shell : QString();
}

QString UserAccount::hostName()
{
    return QSysInfo::machineHostName();
}

} // namespace platform
