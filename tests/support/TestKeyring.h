#pragma once

#include <QString>

namespace ferlotest {

// A Secret Service for the tests: gnome-keyring-daemon on the tests' session
// bus (dbus-run-session), with a fresh, unlocked login keyring. The test
// programs of one ctest run share one bus, so the first program that needs
// it starts it and it stays for the life of that bus (the daemon ends with
// the bus); later programs find it there. Run the tests under
// dbus-run-session: on a desktop's own bus the desktop's keyring would be used.
class TestKeyring {
public:
    // The keyring of this bus, started on first use.
    static TestKeyring& shared();

    // Empty when the keyring runs; else why not (the test skips).
    QString skipReason() const { return skipReason_; }

private:
    TestKeyring();

    QString skipReason_;
};

} // namespace ferlotest
