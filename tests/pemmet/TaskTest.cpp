#include "pemmet/Errors.h"
#include "pemmet/Task.h"

#include <gtest/gtest.h>

namespace {

const QString shell = QStringLiteral("/bin/sh");

} // namespace

TEST(PemmetTask, CollectsOutputAndReportsSuccess)
{
    const QByteArray input("line one\nline two\n");
    QByteArray output, errors;
    int status = -2;
    platform::Error error;
    ASSERT_TRUE(pemmetLaunchAndWaitUntilExitWithInput(
        shell, {QStringLiteral("-c"), QStringLiteral("tr a-z A-Z; echo oops >&2")}, &input, &output, &errors, &status,
        &error))
        << error.toString().toStdString();
    EXPECT_EQ(output, QByteArray("LINE ONE\nLINE TWO\n"));
    EXPECT_EQ(errors, QByteArray("oops\n"));
    EXPECT_EQ(status, 0);
}

TEST(PemmetTask, SameBufferForBothStreamsInterleaves)
{
    QByteArray both;
    ASSERT_TRUE(pemmetLaunchAndWaitUntilExitWithInput(
        shell, {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; echo out2")}, nullptr, &both, &both));
    EXPECT_EQ(both, QByteArray("out\nerr\nout2\n"));
}

TEST(PemmetTask, FailuresSayWhy)
{
    struct Case { QString program; QStringList arguments; double timeout; int status; const char* reason; };
    const Case cases[] = {
        {shell, {QStringLiteral("-c"), QStringLiteral("exit 3")}, 30, 3, "exited with status 3"},
        {shell, {QStringLiteral("-c"), QStringLiteral("kill -TERM $$")}, 30, 15, "was ended by signal 15"},
        {shell, {QStringLiteral("-c"), QStringLiteral("sleep 30")}, 0.3, 9, "did not finish within 0.3 seconds"},
        {QStringLiteral("/nonexistent/program"), {}, 30, -1, "/nonexistent/program"},
    };
    for (const Case& c : cases) {
        int status = -2;
        platform::Error error;
        PemmetTaskOptions options;
        options.timeoutSeconds = c.timeout;
        QByteArray output;
        EXPECT_FALSE(pemmetLaunchAndWaitUntilExitWithInput(c.program, c.arguments, nullptr, &output, nullptr, &status,
                                                           &error, options));
        EXPECT_EQ(status, c.status) << c.reason;
        EXPECT_TRUE(error.description.contains(QString::fromUtf8(c.reason))) << error.toString().toStdString();
    }
}

TEST(PemmetTask, LowPriorityRunsNicedAndIdle)
{
    PemmetTaskOptions options;
    options.lowPriority = true;
    QByteArray output;
    ASSERT_TRUE(pemmetLaunchAndWaitUntilExitWithInput(
        shell, {QStringLiteral("-c"), QStringLiteral("nice; ionice -p $$")}, nullptr, &output, nullptr, nullptr,
        nullptr, options));
    const QList<QByteArray> lines = output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QByteArray("19"));
    EXPECT_EQ(lines.at(1), QByteArray("idle"));
}
