#pragma once

#include "pane/editor/pickers/FolderPopUpController.h"
#include "pane/editor/pickers/OpenPanel.h"
#include "pane/editor/pickers/PopUpController.h"
#include "pane/editor/pickers/RemoteURLPopUpController.h"
#include "pane/editor/pickers/SpotlightAttributeController.h"
#include "pane/editor/pickers/SpotlightKindPicker.h"
#include "platform/ui/CanberraSoundPlayer.h"
#include "platform/ui/PopUpSizeCache.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

// What the pickers of one rule editor sheet share: the recent destination
// folders, the servers and the kinds every row's pop-up lists, the sheet's
// kind and attribute pickers, the catalogue attributes every attribute
// pop-up lists, the window their panels are modal on, and how
// panels run, which rule sets a relocation changes and how the helper is
// reached, what plays a sound the user picks, and the sizes of the pop-ups
// every row shows alike. A sheet holds one; tests
// put fakes in. The defaults run real
// panels over the pane's loaded rule sets, have no kind picker ("Other…"
// then keeps the kind) and reach no helper (the server panel then ends at
// once as a cancel).
struct ComVantorel_FerloPickerContext {
    using ObjectListPtr = ComVantorel_FerloPopUpController::ObjectListPtr;

    ObjectListPtr recentFolders = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    ObjectListPtr servers = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    ObjectListPtr kinds = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    QPointer<ComVantorel_FerloSpotlightKindPicker> kindPicker;
    QPointer<ComVantorel_FerloSpotlightAttributeController> attributePicker;
    // The "ferlospot:" and "ferlobuiltin:" keys the rule names and the rows
    // added, sorted without regard to case (addCatalogueAttribute).
    std::shared_ptr<QStringList> catalogueAttributes = std::make_shared<QStringList>();
    QPointer<QWidget> window;
    ComVantorel_FerloOpenPanel::Runner runPanel = &ComVantorel_FerloOpenPanel::run;
    ComVantorel_FerloFolderPopUpController::RuleSetSource ruleSets
        = &ComVantorel_FerloFolderRelocation::loadedRuleSets;
    ComVantorel_FerloRemoteURLPopUpController::HelperProxySource helper;
    std::shared_ptr<platform::ui::SoundPlayer> sounds = std::make_shared<platform::ui::CanberraSoundPlayer>();
    std::shared_ptr<platform::ui::PopUpSizeCache> popUpSizes = std::make_shared<platform::ui::PopUpSizeCache>();
    // After "Relocate Folder…" changed the loaded rule sets: the sheet's
    // rows move their folders too, so that OK does not put the old ones back.
    std::function<void(const QString& oldPath, const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope)>
        folderRelocated;

    // Adds `key` to `keys` in its place, unless it is there.
    static void addCatalogueAttribute(QStringList& keys, const QString& key)
    {
        if (keys.contains(key))
            return;
        const auto before = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
        keys.insert(std::upper_bound(keys.begin(), keys.end(), key, before), key);
    }
};
