#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ferlotest {

// A Secret Service for one test: gnome-keyring-daemon on the test's session
// bus (dbus-run-session), with a fresh, unlocked login keyring kept in a
// temporary folder. One per test program (the keyring library keeps its
// connection to the service for the life of the process), stopped at exit.
class TestKeyring {
public:
    // The keyring of this test program, started on first use.
    static TestKeyring& shared();
    ~TestKeyring();

    // Empty when the keyring runs; else why not (the test skips).
    QString skipReason() const { return skipReason_; }

private:
    TestKeyring();

    QTemporaryDir dir_;
    QProcess process_;
    QString skipReason_;
};

} // namespace ferlotest
