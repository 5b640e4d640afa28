#pragma once

#include "pane/editor/pickers/FolderPopUpController.h"
#include "pane/editor/pickers/OpenPanel.h"
#include "pane/editor/pickers/PopUpController.h"
#include "pane/editor/pickers/RemoteURLPopUpController.h"
#include "pane/editor/pickers/SpotlightAttributeController.h"
#include "pane/editor/pickers/SpotlightKindPicker.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// What the pickers of one rule editor sheet share: the recent destination
// folders, the servers and the kinds every row's pop-up lists, the sheet's
// kind picker, the window their panels are modal on, and how
// panels run, which rule sets a relocation changes and how the helper is
// reached. A sheet holds one; tests put fakes in. The defaults run real
// panels over the pane's loaded rule sets, have no kind picker ("Other…"
// then keeps the kind) and reach no helper (the server panel then ends at
// once as a cancel).
struct ComVantorel_FerloPickerContext {
    using ObjectListPtr = ComVantorel_FerloPopUpController::ObjectListPtr;

    ObjectListPtr recentFolders = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    ObjectListPtr servers = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    ObjectListPtr kinds = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    QPointer<ComVantorel_FerloSpotlightKindPicker> kindPicker;
    // The sheet's attribute picker; without one, patterns offer no "other…".
    QPointer<ComVantorel_FerloSpotlightAttributeController> attributePicker;
    QPointer<QWidget> window;
    ComVantorel_FerloOpenPanel::Runner runPanel = &ComVantorel_FerloOpenPanel::run;
    ComVantorel_FerloFolderPopUpController::RuleSetSource ruleSets
        = &ComVantorel_FerloFolderRelocation::loadedRuleSets;
    ComVantorel_FerloRemoteURLPopUpController::HelperProxySource helper;
    // After "Relocate Folder…" changed the loaded rule sets: the sheet's
    // rows move their folders too, so that OK does not put the old ones back.
    std::function<void(const QString& oldPath, const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope)>
        folderRelocated;
};
