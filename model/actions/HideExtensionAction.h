#pragma once

#include "model/actions/UnavailableKindAction.h"

// "hideextension": hides (parameter true) or shows (false) the file's name
// extension in file managers. File managers here always show the whole name,
// so there is no flag to set: the kind keeps its data and is never valid
// (see ComVantorel_FerloUnavailableKindAction); run anyway, it fails with
// "Failed to hide extension". Archived as "ComVantorel_FerloHideExtensionAction".
class ComVantorel_FerloHideExtensionAction final : public ComVantorel_FerloUnavailableKindAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloHideExtensionAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("hideextension"); }
    QString unavailableReason() const override
    {
        return QStringLiteral("Hiding name extensions is not available on Linux: file managers show whole names.");
    }

protected:
    const char* failureTitle() const override { return "Failed to hide extension"; }
    const char* failureFormat() const override { return "Failed to set hide extension flag for file %@."; }
};
