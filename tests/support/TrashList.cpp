/*
 * Runs trash-list in a child process and hands its output back as lines, from which
 * trashListedPath() cuts the path. Failures of the run are reported to the calling test through
 * EXPECT, which does not stop it, so lines already printed are still returned.
 */
#include "tests/support/TrashList.h"

#include "tests/support/TestSupport.h"

#include "pemmet/SystemInfo.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ferlotest {

std::optional<QStringList> trashList(const QProcessEnvironment& environment)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (program.isEmpty()) {
        // GTEST_SKIP returns from where it stands, which must answer nothing.
        [] { GTEST_SKIP() << "trash-list (trash-cli) is not installed"; }();
        return std::nullopt;
    }
    // trash-list itself, run by its own interpreter (its first line names
    // it), with the volumes it would take from the kernel's table handed to
    // its listing instead.
    QFile script(program);
    // Drops the "#!" and splits the rest at spaces: "#!/usr/bin/env python3" gives
    // {"/usr/bin/env", "python3"}. An unreadable script gives an empty list.
    const QStringList interpreter = script.open(QIODevice::ReadOnly)
        ? QString::fromUtf8(script.readLine().trimmed()).mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)
        : QStringList();
    EXPECT_FALSE(interpreter.isEmpty()) << "trash-list names no interpreter";
    if (interpreter.isEmpty())
        return std::nullopt;
    const QStringList volumes =
        ownVolumes(environment.value(ComVantorel_PemmetSystemInfo::mountTableVariable()));
    QProcess process;
    process.setProcessEnvironment(environment);
    // The interpreter's own arguments come first, then -c and the program text, then the volumes.
    // Under -c Python sets sys.argv[0] to "-c", so sys.argv[1:] is exactly the volumes.
    process.start(interpreter.first(),
                  interpreter.mid(1)
                      + QStringList{QStringLiteral("-c"),
                              QStringLiteral("import os, sys\n"
                                             "from trashcli.list import ListCmd\n"
                                             "volumes = sys.argv[1:]\n"
                                             "ListCmd(out=sys.stdout, err=sys.stderr, environ=os.environ,\n"
                                             "        getuid=os.getuid, list_volumes=lambda: volumes).run('trash-list')\n")}
                      + volumes);
    const bool finished = process.waitForFinished(generousWaitMs);
    EXPECT_TRUE(finished) << "trash-list did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    // An empty Trash gives an empty list, which is not the same as the nullopt of a skipped or
    // unreadable trash-list.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString trashListedPath(const QString& line)
{
    // Takes everything from the third field on, so spaces in the path survive: "<date> <time>
    // /tmp/a b" gives "/tmp/a b".
    return line.section(QLatin1Char(' '), 2);
}

} // namespace ferlotest
