#pragma once

#include <QString>
#include <QStringList>

// A version such as "3.3", "12" or "22.04": dot-separated parts compared in
// turn, numerically when both are numbers, else as text; a missing part
// counts as 0, so "1.2" and "1.2.0" are the same version. The update check
// orders feed items this way, and the settings window compares the stored
// program and system versions with the running ones.
class ComVantorel_PemmetVersion {
public:
    explicit ComVantorel_PemmetVersion(const QString& versionString);

    const QString& versionString() const { return string_; }
    // The first part as a number; 0 when it is not one.
    qulonglong majorVersion() const;

    // Negative, zero or positive as this version is older than, the same as
    // or newer than `other`.
    int compare(const ComVantorel_PemmetVersion& other) const;
    bool operator<(const ComVantorel_PemmetVersion& other) const { return compare(other) < 0; }
    bool operator==(const ComVantorel_PemmetVersion& other) const { return compare(other) == 0; }

private:
    QString string_;
    QStringList parts_;
};
