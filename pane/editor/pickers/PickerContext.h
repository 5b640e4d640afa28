#pragma once

#include "pane/editor/pickers/CustomTokenNotifications.h"
#include "pane/editor/pickers/FolderPopUpController.h"
#include "pane/editor/pickers/PickerRow.h"
#include "pane/editor/pickers/OpenPanel.h"
#include "pane/editor/pickers/PopUpController.h"
#include "pane/editor/pickers/RemoteURLPopUpController.h"
#include "pane/editor/pickers/SpotlightKindPicker.h"

#include "platform/core/Object.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ComVantorel_FerloRuleSchema;
namespace platform::ui {
class AlertService;
} // namespace platform::ui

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
    QPointer<QWidget> window;
    ComVantorel_FerloOpenPanel::Runner runPanel = &ComVantorel_FerloOpenPanel::run;
    ComVantorel_FerloFolderPopUpController::RuleSetSource ruleSets
        = &ComVantorel_FerloFolderRelocation::loadedRuleSets;
    ComVantorel_FerloRemoteURLPopUpController::HelperProxySource helper;
    // The script files the script pop-ups of one value type and use list
    // ("javascript", condition or not), one shared list each; none gives a
    // pop-up a list of its own.
    std::function<ObjectListPtr(const QString& valueType, bool isCriteria)> scriptFiles;
    // What pickers ask the user with; none logs instead.
    platform::ui::AlertService* alerts = nullptr;
    // After "Relocate Folder…" changed the loaded rule sets: the sheet's
    // rows move their folders too, so that OK does not put the old ones back.
    std::function<void(const QString& oldPath, const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope)>
        folderRelocated;
    // The custom tokens the sheet's rows define and the dynamic tags of its
    // action rows, for the tag fields' dynamic tags (none without a sheet).
    std::function<QList<platform::ObjectPtr>()> customTokens;
    std::function<QList<platform::ObjectPtr>()> dynamicTags;

    // ---- the sheet's custom tokens, for the script attribute lists
    // The sheet's own center for the custom-token notifications; none
    // without a sheet (a list then keeps its tokens to itself).
    ComVantorel_FerloCustomTokenNotifications::CenterPtr tokenNotifications;
    // The vocabulary of the sheet's rows; none: the shipped one.
    const ComVantorel_FerloRuleSchema* schema = nullptr;
    // The custom tokens the rows before the row holding `inRow` define (a
    // condition row: the conditions above it; an action row: every
    // condition and the actions above it).
    std::function<QList<platform::ObjectPtr>(const QWidget* inRow)> customTokensBefore;
    // The custom tokens any row uses.
    std::function<QList<platform::ObjectPtr>()> referencedCustomTokens;
    // Makes a new custom token part of the rule being edited.
    std::function<void(const platform::ObjectPtr& token)> registerToken;
    // The sheet's attribute picker ("Other…" of the attribute lists); none
    // ends a pick at once as a cancel.
    using AttributePicked = std::function<void(const std::optional<ComVantorel_FerloPickerRow>&)>;
    std::function<void(QWidget* anchor, AttributePicked picked)> pickAttribute;
};
