#include "model/actions/Registration.h"

#include "model/actions/Action.h"
#include "model/actions/CopyAction.h"
#include "model/actions/CreateAliasAction.h"
#include "model/actions/CreateFolderAction.h"
#include "model/actions/AutomatorAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/OSAScriptAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/RenameAction.h"
#include "model/actions/ShellScriptAction.h"
#include "model/actions/UploadAction.h"

#include <mutex>

void ferloRegisterActionClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ComVantorel_FerloAction::registerClasses();
        // Each kind registers its classes and its name (registerKind()).
        ComVantorel_FerloMoveAction::registerKind();
        ComVantorel_FerloCopyAction::registerKind();
        ComVantorel_FerloOSAScriptAction::registerKind();
        ComVantorel_FerloAutomatorAction::registerKind();
        ComVantorel_FerloShellScriptAction::registerKind();
        ComVantorel_FerloRecurseAction::registerKind();
        ComVantorel_FerloCreateFolderAction::registerKind();
        ComVantorel_FerloRenameAction::registerKind();
        ComVantorel_FerloCreateAliasAction::registerKind();
        ComVantorel_FerloUploadAction::registerKind();
    });
}
