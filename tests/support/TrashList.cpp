#include "tests/support/TrashList.h"

#include "tests/support/TestSupport.h"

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
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    const bool finished = process.waitForFinished(generousWaitMs);
    EXPECT_TRUE(finished) << "trash-list did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString trashListedPath(const QString& line)
{
    return line.section(QLatin1Char(' '), 2);
}

} // namespace ferlotest
