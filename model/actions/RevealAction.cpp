/*
 * Sends the file's path to the desktop's file manager in one bus call and turns the outcome into
 * the action's result, leaving the run dictionary untouched.
 */
#include "model/actions/RevealAction.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"

#include "platform/ipc/DBusProxy.h"
#include "platform/ipc/FileManagerWindow.h"

bool ComVantorel_FerloRevealAction::executeWithObject(const FilePtr& file, platform::Dictionary*)
{
    using platform::FileManagerWindow;
    const platform::DBusProxy fileManager(FileManagerWindow::service, FileManagerWindow::objectPath,
                                          FileManagerWindow::interface, ComVantorel_FerloCommon::busConnection(),
                                          revealTimeoutMs);
    platform::Error error;
    // The null argument asks for no reply value; success means only that the call itself returned
    // without an error.
    if (fileManager.call(FileManagerWindow::showItemsMethod, FileManagerWindow::showItemsArguments({file->path()}),
                         nullptr, &error))
        return true;
    PemmetLog(QStringLiteral("Could not reveal %1: %2").arg(file->path(), error.description));
    // Kept on the file as well as logged, so the cause stays available after the action has
    // answered false.
    file->setLastError(error);
    return false;
}
