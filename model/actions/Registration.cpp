/*
 * Registers the action kinds in one place, so that actions can be found by their kind and archived
 * class names. The base classes come first, then each kind, either through its own registerKind()
 * or through the shared ferloRegisterActionKind template. The whole list runs once per process.
 */
#include "model/actions/Registration.h"

#include "model/actions/Action.h"
#include "model/actions/ActionKindRegistration.h"
#include "model/actions/AddFinderCommentAction.h"
#include "model/actions/AddKeywordsAction.h"
#include "model/actions/AddOpenMetaTagsAction.h"
#include "model/actions/AddTagsAction.h"
#include "model/actions/ApertureAction.h"
#include "model/actions/ArchiveAction.h"
#include "model/actions/AutomatorAction.h"
#include "model/actions/ContinueAction.h"
#include "model/actions/CopyAction.h"
#include "model/actions/CreateAliasAction.h"
#include "model/actions/CreateFolderAction.h"
#include "model/actions/HideExtensionAction.h"
#include "model/actions/iPhotoAction.h"
#include "model/actions/iTunesAction.h"
#include "model/actions/LabelAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/NotifyAction.h"
#include "model/actions/NullAction.h"
#include "model/actions/OpenAction.h"
#include "model/actions/OSAScriptAction.h"
#include "model/actions/PhotosAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/RemoveTagsAction.h"
#include "model/actions/RenameAction.h"
#include "model/actions/RetargetAction.h"
#include "model/actions/RevealAction.h"
#include "model/actions/ShellScriptAction.h"
#include "model/actions/SyncAction.h"
#include "model/actions/UnarchiveAction.h"
#include "model/actions/UploadAction.h"

#include <mutex>

// May be called repeatedly and from several threads: later calls do nothing, and a call made while
// the first is still running waits until the registration is complete.
void ferloRegisterActionClasses()
{
    static std::once_flag once;
    // If the registration throws, the flag stays unset and the next call tries again from the
    // start.
    std::call_once(once, [] {
        ComVantorel_FerloAction::registerClasses();
        // Each kind registers its classes and its name (registerKind()).
        ComVantorel_FerloMoveAction::registerKind();
        ComVantorel_FerloCopyAction::registerKind();
        // Also registers the AppleScript and JavaScript kinds, which is why they have no line of
        // their own here.
        ComVantorel_FerloOSAScriptAction::registerKind();
        ComVantorel_FerloAutomatorAction::registerKind();
        ComVantorel_FerloShellScriptAction::registerKind();
        ComVantorel_FerloRecurseAction::registerKind();
        ComVantorel_FerloCreateFolderAction::registerKind();
        ComVantorel_FerloRenameAction::registerKind();
        ComVantorel_FerloCreateAliasAction::registerKind();
        // From here on most kinds declare no registerKind() and use the template. The names in
        // braces are further archived class names, such as the "FerloNullAction" of older files,
        // and removing one would cut the link to archives that use it.
        ferloRegisterActionKind<ComVantorel_FerloNullAction>({QStringLiteral("FerloNullAction")});
        ferloRegisterActionKind<ComVantorel_FerloLabelAction>({QStringLiteral("FerloLabelAction")});
        ferloRegisterActionKind<ComVantorel_FerloAddKeywordsAction>({QStringLiteral("FerloAddKeywordsAction")});
        ferloRegisterActionKind<ComVantorel_FerloAddFinderCommentAction>({QStringLiteral("FerloAddFinderCommentAction")});
        ferloRegisterActionKind<ComVantorel_FerloArchiveAction>({QStringLiteral("FerloArchiveAction")});
        // Kinds without a list register no older class name.
        ferloRegisterActionKind<ComVantorel_FerloUnarchiveAction>();
        ferloRegisterActionKind<ComVantorel_FerloOpenAction>();
        ferloRegisterActionKind<ComVantorel_FerloiTunesAction>();
        ferloRegisterActionKind<ComVantorel_FerloiPhotoAction>();
        ferloRegisterActionKind<ComVantorel_FerloApertureAction>();
        // Registered although it cannot run on Linux, because the kind still has to keep the data
        // of rules that use it.
        ferloRegisterActionKind<ComVantorel_FerloPhotosAction>();
        ferloRegisterActionKind<ComVantorel_FerloNotifyAction>();
        ferloRegisterActionKind<ComVantorel_FerloRevealAction>();
        ferloRegisterActionKind<ComVantorel_FerloAddOpenMetaTagsAction>();
        ferloRegisterActionKind<ComVantorel_FerloRetargetAction>();
        ferloRegisterActionKind<ComVantorel_FerloSyncAction>();
        ferloRegisterActionKind<ComVantorel_FerloAddTagsAction>();
        ferloRegisterActionKind<ComVantorel_FerloRemoveTagsAction>();
        ferloRegisterActionKind<ComVantorel_FerloContinueAction>();
        ferloRegisterActionKind<ComVantorel_FerloHideExtensionAction>();
        // Back to a kind that does its own registration, like those at the top.
        ComVantorel_FerloUploadAction::registerKind();
    });
}
