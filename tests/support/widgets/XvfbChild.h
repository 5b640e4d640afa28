#pragma once

#include <QString>

namespace ferlotest {

// Runs the calling test program again on a private X server (xvfb-run), with
// `childVariable` set so that the copy knows it is the one to draw, and only
// the tests that `gtestFilter` selects. Screenshot tests call it from the
// parent side; the child's widgets are drawn by a real X server.
//
// Answers "" when the child passed, "skip" when xvfb-run is not installed,
// otherwise what went wrong with the child's output.
QString runThisTestUnderXvfb(const char* childVariable, const QString& gtestFilter);

// Whether this process is the child that runThisTestUnderXvfb started.
bool isXvfbChild(const char* childVariable);

} // namespace ferlotest
