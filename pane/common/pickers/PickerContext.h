#pragma once

#include "pane/common/pickers/FolderPopUpController.h"
#include "pane/common/pickers/PickerRow.h"
#include "pane/common/pickers/OpenPanel.h"
#include "pane/common/pickers/PopUpController.h"
#include "pane/common/pickers/RemoteURLPopUpController.h"
#include "pane/common/pickers/SpotlightAttributeController.h"
#include "pane/common/pickers/SpotlightKindPicker.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/CanberraSoundPlayer.h"
#include "platform/ui/PopUpSizeCache.h"

#include "platform/core/Object.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <algorithm>
#include <memory>
#include <optional>

class ComVantorel_FerloRuleSchema;
namespace platform::ui {
class AlertService;
} // namespace platform::ui
class ComVantorel_FerloCriteriaValueState;
class ComVantorel_FerloCustomTokenHost;
class ComVantorel_FerloCustomTokenNotifier;

// What the pickers of one rule editor sheet share: the recent destination
// folders, the servers and the kinds every row's pop-up lists, the sheet's
// kind and attribute pickers, the catalogue attributes every attribute
// pop-up lists, the window their panels are modal on, and how
// panels run, which rule sets a relocation changes and how the helper is
// reached, what plays a sound the user picks, and the sizes of the pop-ups
// every row shows alike. A sheet holds one; tests
// put fakes in. The defaults run real
// panels over the pane's loaded rule sets, have no kind picker ("Other…"
// then keeps the kind) and reach no helper (the server pop-up then says
// that it cannot reach one).
struct ComVantorel_FerloPickerContext {
    using ObjectListPtr = ComVantorel_FerloPopUpController::ObjectListPtr;

    ObjectListPtr recentFolders = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    ObjectListPtr servers = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    ObjectListPtr kinds = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    // The applications every loaded rule names: each application pop-up
    // lists a copy of its own.
    platform::Array referencedApps;
    // The real folders every loaded rule names.
    platform::Array referencedFolders;
    QPointer<ComVantorel_FerloSpotlightKindPicker> kindPicker;
    QPointer<ComVantorel_FerloSpotlightAttributeController> attributePicker;
    // The "ferlospot:" and "ferlobuiltin:" keys the loaded rules name and
    // the rows added, sorted without regard to case (addCatalogueAttribute).
    std::shared_ptr<QStringList> catalogueAttributes = std::make_shared<QStringList>();
    QPointer<QWidget> window;
    // The folder the rule watches, where folder panels start (none: home).
    QString watchedFolderPath;
    ComVantorel_FerloOpenPanel::Runner runPanel = &ComVantorel_FerloOpenPanel::run;
    ComVantorel_FerloFolderPopUpController::RuleSetSource ruleSets
        = &ComVantorel_FerloFolderRelocation::loadedRuleSets;
    ComVantorel_FerloRemoteURLPopUpController::HelperProxySource helper;
    // Starts the helper through the bus when it is not running (none: it
    // cannot be started from here, and the server pop-up says so).
    ComVantorel_FerloRemoteURLPopUpController::HelperLauncher launchHelper;
    // The script files the script pop-ups of one value type and use list
    // ("javascript", condition or not), one shared list each; none gives a
    // pop-up a list of its own.
    std::function<ObjectListPtr(const QString& valueType, bool isCriteria)> scriptFiles;
    // What pickers ask the user with; none logs instead.
    platform::ui::AlertService* alerts = nullptr;
    std::shared_ptr<platform::ui::SoundPlayer> sounds = std::make_shared<platform::ui::CanberraSoundPlayer>();
    std::shared_ptr<platform::ui::PopUpSizeCache> popUpSizes = std::make_shared<platform::ui::PopUpSizeCache>();
    // After "Relocate Folder…" changed the loaded rule sets: the sheet's
    // rows move their folders too, so that OK does not put the old ones back.
    std::function<void(const QString& oldPath, const QString& newPath, ComVantorel_FerloFolderRelocation::Scope scope)>
        folderRelocated;
    // The dynamic tags of the sheet's action rows, for the tag fields (none
    // without a sheet).
    std::function<QList<platform::ObjectPtr>()> dynamicTags;
    // The words a condition's value field completes for the row's attribute
    // key (empty for a custom token) and the word typed; `answer` may run
    // more than once, as more words become known. None: no completion.
    using CompletionAnswer = std::function<void(const QStringList& words)>;
    std::function<void(const QString& attributeKey, const QString& prefix, CompletionAnswer answer)> completeValue;
    // A value the user entered, whose words later fields complete.
    std::function<void(const QString& text)> rememberValueWords;
    // Whether the rows' popovers fade (null: they do).
    QPointer<const platform::ui::MotionSetting> motion;

    // Adds `key` to `keys` in its place, unless it is there.
    static void addCatalogueAttribute(QStringList& keys, const QString& key)
    {
        if (keys.contains(key))
            return;
        const auto before = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
        keys.insert(std::upper_bound(keys.begin(), keys.end(), key, before), key);
    }

    // Whether the sheet's folder is a smart folder: its files have no
    // related files to test, so groups offer no target.
    bool inSmartFolder = false;

    // The vocabulary of the sheet's rows; none: the shipped one.
    const ComVantorel_FerloRuleSchema* schema = nullptr;

    // ---- the sheet's custom tokens (none of these without a sheet)
    // Where every part of the sheet tells the others that a custom token
    // became defined, stopped being defined or changed; the sheet itself
    // makes an added token part of the rule being edited. Null: a part
    // keeps its tokens to itself.
    QPointer<ComVantorel_FerloCustomTokenNotifier> tokenNotifier;
    // Every custom token the sheet's rows define.
    std::function<QList<platform::ObjectPtr>()> customTokens;
    // The custom tokens the rows before the row holding `inRow` define (a
    // condition row: the conditions above it; an action row: every
    // condition and the actions above it), one per name.
    std::function<QList<platform::ObjectPtr>(const QWidget* inRow)> customTokensBefore;
    // The same rows' custom tokens as their patterns hold them, every use
    // kept: what each use captures (text, a number) makes a token standing
    // for that custom token offer its text or number options.
    std::function<QList<platform::ObjectPtr>(const QWidget* inRow)> customTokenInstancesBefore;
    // The custom tokens any row uses.
    std::function<QList<platform::ObjectPtr>()> referencedCustomTokens;
    // What the condition row holding `state` asks about the rule's custom
    // tokens (its match patterns make them).
    std::function<ComVantorel_FerloCustomTokenHost*(const ComVantorel_FerloCriteriaValueState& state)> customTokenHost;
    // The sheet's attribute picker ("Other…" of the attribute lists); none
    // ends a pick at once as a cancel.
    using AttributePicked = std::function<void(const std::optional<ComVantorel_FerloPickerRow>&)>;
    std::function<void(QWidget* anchor, AttributePicked picked)> pickAttribute;
};
