#include "pemmet/Task.h"

#include "pemmet/Errors.h"

namespace {

constexpr int lowestNice = 19;

platform::ProcessRunner::Request requestFor(const QString& launchPath, const QStringList& arguments,
                                            const QByteArray* input, const QByteArray* output,
                                            const QByteArray* errorOutput, const PemmetTaskOptions& options)
{
    using Runner = platform::ProcessRunner;
    Runner::Request request;
    request.program = launchPath;
    request.arguments = arguments;
    if (input)
        request.standardInput = *input;
    request.collectOutput = output != nullptr;
    if (errorOutput)
        request.errorOutput = errorOutput == output ? Runner::ErrorOutput::Merge : Runner::ErrorOutput::Collect;
    request.timeoutSeconds = options.timeoutSeconds;
    if (options.lowPriority) {
        request.niceIncrement = lowestNice;
        request.ioPriority = Runner::IoPriority::Idle;
    }
    return request;
}

platform::Error taskError(const QString& launchPath, const platform::ProcessRunner::Result& result,
                          const PemmetTaskOptions& options)
{
    QString why;
    if (!result.started)
        return result.error;
    if (result.timedOut)
        why = QStringLiteral("did not finish within %1 seconds and was killed").arg(options.timeoutSeconds);
    else if (!result.exited)
        why = QStringLiteral("was ended by signal %1").arg(result.signal);
    else
        why = QStringLiteral("exited with status %1").arg(result.exitCode);
    return {pemmetErrorDomain, PemmetErrorTask, QStringLiteral("The program %1 %2.").arg(launchPath, why)};
}

} // namespace

bool pemmetLaunchAndWaitUntilExitWithInput(const QString& launchPath, const QStringList& arguments,
                                           const QByteArray* input, QByteArray* output, QByteArray* errorOutput,
                                           int* terminationStatus, platform::Error* error,
                                           const PemmetTaskOptions& options)
{
    const platform::ProcessRunner::Result result =
        platform::ProcessRunner::run(requestFor(launchPath, arguments, input, output, errorOutput, options));
    if (output)
        *output = result.standardOutput;
    if (errorOutput && errorOutput != output)
        *errorOutput = result.standardError;
    if (terminationStatus)
        *terminationStatus = !result.started ? -1 : result.exited ? result.exitCode : result.signal;
    if (result.succeeded())
        return true;
    return platform::fail(error, taskError(launchPath, result, options));
}

bool pemmetLaunchAndWaitUntilExit(const QString& launchPath, const QStringList& arguments, int* terminationStatus,
                                  platform::Error* error, const PemmetTaskOptions& options)
{
    return pemmetLaunchAndWaitUntilExitWithInput(launchPath, arguments, nullptr, nullptr, nullptr, terminationStatus,
                                                 error, options);
}
