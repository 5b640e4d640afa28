#pragma once

#include <QCoreApplication>

namespace ferlotest {

// Makes the application object that timers, JavaScript and D-Bus need, for a
// test program that has none of its own (one that uses gtest_main). Made once
// and never destroyed: Qt's own teardown at exit must find it alive. A GUI
// test's own application stays.
inline void ensureCoreApplication(const char* programName)
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[64] = {};
    qstrncpy(name, programName, sizeof name);
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace ferlotest
