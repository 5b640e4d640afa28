/*
 * Opens a file by asking the parameter's application for command lines and starting each as a
 * detached process. A missing application, an empty list of command lines and a failed start all
 * end in the same way, with the error logged, stored on the file and false returned.
 */
#include "model/actions/OpenAction.h"

#include "model/files/AppData.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"

#include "platform/system/DetachedProcess.h"

bool ComVantorel_FerloOpenAction::isValid() const
{
    const auto application = parameter().as<ComVantorel_FerloAppData>();
    return application && application->isValid();
}

QString ComVantorel_FerloOpenAction::formatParameterForSignature() const
{
    const auto application = parameter().as<ComVantorel_FerloAppData>();
    return application ? application->name() : QString();
}

bool ComVantorel_FerloOpenAction::executeWithObject(const FilePtr& file, platform::Dictionary*)
{
    const auto application = parameter().as<ComVantorel_FerloAppData>();
    PemmetLog(QStringLiteral("DEBUG: Opening file: %1 with app: %2")
                  .arg(file->path(), application ? application->name() : QString()));
    // Filled in beforehand for the case without an application, where nothing else would set the
    // error.
    platform::Error error{QStringLiteral("Ferlo"), ENOENT, QStringLiteral("The action names no application.")};
    const QList<QStringList> commandLines =
        application ? application->commandLinesForPaths({file->path()}, &error) : QList<QStringList>();
    bool started = !commandLines.isEmpty();
    // The start stands left of the &&, so one failure does not keep later command lines from
    // starting: if the first of two fails, the second is still started and the answer is false.
    for (const QStringList& commandLine : commandLines)
        started = platform::DetachedProcess::start(commandLine, &error) && started;
    if (!started) {
        PemmetLog(QStringLiteral("Could not open %1: %2").arg(file->path(), error.description));
        file->setLastError(error);
    }
    return started;
}
