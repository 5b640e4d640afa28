#pragma once

#include <QString>

namespace ferlotest {

// Screenshot tests draw on a real X server: the test program runs itself
// again under xvfb-run, with `childVariable` set so that the copy knows to
// draw, on Qt's X platform, limited to the tests of `gtestFilter`.
struct XvfbRun {
    bool available = false; // xvfb-run is installed
    bool succeeded = false; // the copy ended with status 0 in time
    QString output;         // what the copy printed
};
XvfbRun runThisProgramUnderXvfb(const char* childVariable, const QString& gtestFilter,
                                const QString& screen = QStringLiteral("1024x768x24"));

} // namespace ferlotest
