#pragma once

#include <QString>

#include <memory>

#include <sys/types.h>

// One account of this machine as the account database (passwd, and what NSS
// adds such as LDAP) records it, looked up by login name.
class ComVantorel_PemmetUserAccount {
public:
    // The account named `userName`, or none when the database has no such
    // account (or the name is empty or holds a NUL).
    static std::shared_ptr<const ComVantorel_PemmetUserAccount> userWithUsername(const QString& userName);

    const QString& userName() const { return userName_; }
    // The person's name: the first comma-separated field of the account's
    // comment (GECOS) field, trimmed; empty when the account records none.
    const QString& realName() const { return realName_; }
    uid_t userId() const { return userId_; }
    const QString& homeDirectory() const { return homeDirectory_; }

    ComVantorel_PemmetUserAccount(QString userName, QString realName, uid_t userId, QString homeDirectory)
        : userName_(std::move(userName)), realName_(std::move(realName)), userId_(userId),
          homeDirectory_(std::move(homeDirectory))
    {
    }

private:
    QString userName_;
    QString realName_;
    uid_t userId_ = 0;
    QString homeDirectory_;
};
