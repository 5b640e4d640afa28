/*
 * Runs the open panel's filter over a real temporary folder and compares the names it lets through
 * with the expected ones, once for each combination of directories flag, suffix list and
 * executables flag. One folder on disk serves all the cases, while each case builds its own file
 * system model and filter.
 */
#include "pane/common/pickers/OpenPanelFilter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What an open panel lists of a folder with a sub-folder, a desktop entry,
// a workflow and a text file.
TEST(OpenPanelFilterTest, OnlyUsableItemsAreListed)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Sub")));
    for (const char* name : {"viewer.desktop", "Resize.workflow", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A script the user may run beside the text file that is none.
    QFile script(dir.filePath(QStringLiteral("tidy.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    const struct {
        const char* name;
        bool directories;
        QStringList suffixes;
        QStringList listed;
        bool executablesOnly = false;
    } cases[] = {
        {"folders", true, {}, {"Sub"}},
        {"applications", false, {"desktop"}, {"Sub", "viewer.desktop"}},
        {"any file", false, {}, {"notes.txt", "Resize.workflow", "Sub", "tidy.sh", "viewer.desktop"}},
        {"shell scripts", false, {}, {"Sub", "tidy.sh"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFileSystemModel files;
        const QModelIndex root = files.setRootPath(dir.path());
        // QFileSystemModel reads a folder in the background, so its rows arrive later. The five
        // are Sub, the three files made in the loop and tidy.sh; filtering earlier could compare a
        // partial list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return files.rowCount(root) == 5; }, ferlotest::generousWaitMs));
        ComVantorel_FerloOpenPanelFilter filter(c.directories, c.suffixes, nullptr, c.executablesOnly);
        filter.setSourceModel(&files);
        filter.sort(0);
        // The listed rows are children of the folder's own index, so that index has to be mapped
        // into the filter before rows are counted.
        const QModelIndex shownRoot = filter.mapFromSource(root);
        QStringList listed;
        for (int row = 0; row < filter.rowCount(shownRoot); ++row)
            listed.append(filter.index(row, 0, shownRoot).data().toString());
        // Sorting here keeps the comparison independent of the filter's own order. Case is
        // ignored, so "Resize.workflow" falls between "notes.txt" and "Sub", as in the expected
        // lists.
        listed.sort(Qt::CaseInsensitive);
        EXPECT_EQ(listed, c.listed);
    }
}

} // namespace
