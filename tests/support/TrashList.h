#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace ferlotest {

// What trash-cli's trash-list, a Trash client that is not ours, lists: one
// "<date> <time> <original path>" line per item, in its own order. It runs
// in `environment`, whose HOME and XDG_DATA_HOME say which Trash is the home
// one. Of the volumes it reads only the test's own: those of the test's
// mount table (named in the environment as our programs take it, see
// ferlotest::ownMountTable) that lie in the test's folder. trash-cli's
// listing is given them as the volumes there are; left to itself it would
// read every mounted disk's Trash.
//
// Where trash-cli is not installed the calling test is marked skipped
// (GTEST_SKIP) and the answer is none; the caller then returns, as
// GTEST_SKIP itself would:
//     const std::optional<QStringList> listed = ferlotest::trashList();
//     if (!listed)
//         return;
std::optional<QStringList> trashList(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The original path in a line of trashList().
QString trashListedPath(const QString& line);

} // namespace ferlotest
