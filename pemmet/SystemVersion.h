#pragma once

#include <QByteArray>
#include <QString>

// The running system's version, as the settings window stores it
// ("LastRunOSVersion"), compares it (ComVantorel_PemmetVersion) and shows it
// in the system profile: the "VERSION_ID" of os-release ("12" on Debian 12,
// "22.04" on Ubuntu 22.04). The version and not "PRETTY_NAME", because only
// the version orders an older system before a newer one.
//
// os-release is /etc/os-release, else /usr/lib/os-release. A system that
// names no version (a rolling release) answers "".
class ComVantorel_PemmetSystemVersion {
public:
    ComVantorel_PemmetSystemVersion() = delete;

    static inline const QString osReleasePath = QStringLiteral("/etc/os-release");
    static inline const QString fallbackOsReleasePath = QStringLiteral("/usr/lib/os-release");

    // Read once per process.
    static QString runningVersion();
    // "VERSION_ID" of the os-release file at `path`; "" when it is missing.
    static QString versionFromOsReleaseFile(const QString& path);
    // The value of `key` in os-release text: shell-style assignments, values
    // optionally in single or double quotes, "#" comments.
    static QString osReleaseValue(const QByteArray& contents, const QString& key);
};
