/*
 * Serves drags over the folder table, from hovering to the drop. kindOf() classifies the data and
 * validate() decides the action, and the hover, indicator and drop paths share both, so they
 * agree. Hovering also tracks the target row: resting on another folder runs the spring timer,
 * then the blink, then openRow(). That state lives in dragTargetRow_, and each later stage checks
 * it again because the drag may have moved on. Leaving or dropping resets it through hover().
 */
#include "pane/lists/FolderDropHandler.h"

#include "pane/lists/DroppedFiles.h"
#include "pane/lists/FolderListController.h"
#include "pane/lists/RuleExchange.h"
#include "pane/lists/RuleListController.h"
#include "pane/lists/RulePasteboard.h"
#include "pane/lists/RuleTransfer.h"
#include "platform/ui/MotionSetting.h"

#include <QMimeData>
#include <QUrl>

using Decision = ComVantorel_FerloDropDecision;

// The two controllers and the exchange are held by reference and must outlive this object.
ComVantorel_FerloFolderDropHandler::ComVantorel_FerloFolderDropHandler(ComVantorel_FerloFolderListController& folders,
                                                                       ComVantorel_FerloRuleListController& rules,
                                                                       ComVantorel_FerloRuleExchange& exchange,
                                                                       QByteArray session, QObject* parent)
    : QObject(parent), folders_(folders), rules_(rules), exchange_(exchange), session_(std::move(session))
{
    springTimer_.setSingleShot(true);
    // Reads the target row when the timer fires, not when it was started.
    connect(&springTimer_, &QTimer::timeout, this, [this] { springLoad(dragTargetRow_, true); });
    connect(&flicker_, &ComVantorel_FerloFlickerAnimation::highlightChanged, this,
            &ComVantorel_FerloFolderDropHandler::dropHighlightChanged);
    // finished() comes when the blink reaches its end, not when stop() breaks it off, so leaving a
    // row does not open it.
    connect(&flicker_, &ComVantorel_FerloFlickerAnimation::finished, this, [this] { openRow(dragTargetRow_); });
}

// Carries just the first of the rows. The data has no parent, so the caller takes ownership; null
// means there is nothing to drag.
QMimeData* ComVantorel_FerloFolderDropHandler::mimeDataForRows(const QList<int>& rows)
{
    const auto folder = rows.isEmpty() ? nullptr : folders_.model()->folderAt(rows.first());
    if (!folder)
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(ListDragPayload::folderType, ListDragPayload{session_, rows.first(), {}}.encode());
    // The URL lets other programs take the folder as well; a folder without a path can still be
    // reordered.
    if (!folder->path().isEmpty())
        mime->setUrls({QUrl::fromLocalFile(folder->path())});
    return mime;
}

// The order of the tests matters. A dragged folder row also carries a file URL, so it must be
// recognised before fileManagerFolder, or reordering would add the folder again. The payload is
// filled for ruleRows and folderRow and otherwise left as it was.
ComVantorel_FerloFolderDropHandler::Kind ComVantorel_FerloFolderDropHandler::kindOf(const QMimeData* mime,
                                                                                    ListDragPayload* payload) const
{
    if (!mime)
        return Kind::none;
    const int count = folders_.model()->rowCount();
    // A source row beyond the present list is not accepted, nor is a payload that names no rules.
    if (const auto decoded = ListDragPayload::decode(mime->data(ListDragPayload::ruleLocationType), session_);
        decoded && decoded->row < count && !decoded->indexes.isEmpty()) {
        *payload = *decoded;
        return Kind::ruleRows;
    }
    if (const auto decoded = ListDragPayload::decode(mime->data(ListDragPayload::folderType), session_);
        decoded && decoded->row < count) {
        *payload = *decoded;
        return Kind::folderRow;
    }
    if (ComVantorel_FerloRulePasteboard::hasRules(mime))
        return Kind::foreignRules;
    if (!ComVantorel_FerloDroppedFiles::rulesFilePath(mime).isEmpty())
        return Kind::rulesFile;
    if (!ComVantorel_FerloDroppedFiles::folderPath(mime).isEmpty())
        return Kind::fileManagerFolder;
    return Kind::none;
}

Qt::DropAction ComVantorel_FerloFolderDropHandler::validate(Kind kind, const ListDragPayload& payload, int row,
                                                            bool pastMiddle, Intent intent) const
{
    const int count = folders_.model()->rowCount();
    switch (kind) {
    case Kind::folderRow:
        return Decision::folderReorder(payload.row, Decision::dropAboveRow(row, pastMiddle, count));
    case Kind::fileManagerFolder:
        // A folder from outside can be dropped anywhere, as it is inserted between rows.
        return Qt::CopyAction;
    case Kind::ruleRows:
        // rulesOnFolderRow() does not know the row count, so a row past the end is passed as -1,
        // which it refuses.
        return Decision::rulesOnFolderRow(payload.row, row < count ? row : -1, intent);
    case Kind::foreignRules:
    case Kind::rulesFile:
        // Rules from elsewhere need a real row and are copied whatever keys are held.
        return row >= 0 && row < count ? Qt::CopyAction : Qt::IgnoreAction;
    case Kind::none:
        break;
    }
    return Qt::IgnoreAction;
}

Qt::DropAction ComVantorel_FerloFolderDropHandler::validateDrop(const QMimeData* mime, int row, bool pastMiddle,
                                                                Intent intent)
{
    ListDragPayload payload;
    const Kind kind = kindOf(mime, &payload);
    const bool landsOnRow = kind == Kind::ruleRows || kind == Kind::foreignRules || kind == Kind::rulesFile;
    // Kinds that land between rows pass -1, so they never start the spring timer. This runs before
    // the verdict, so a row that refuses the drop still counts as hovered.
    hover(landsOnRow ? row : -1, kind == Kind::ruleRows ? payload.row : -1);
    return validate(kind, payload, row, pastMiddle, intent);
}

ComVantorel_FerloListDropTarget::Place ComVantorel_FerloFolderDropHandler::dropPlace(const QMimeData* mime, int row,
                                                                                     bool pastMiddle) const
{
    ListDragPayload payload;
    const Kind kind = kindOf(mime, &payload);
    // The intent only decides between move and copy, never whether a drop is refused, so leaving
    // it unspecified gives the right place.
    if (validate(kind, payload, row, pastMiddle, Intent::unspecified) == Qt::IgnoreAction)
        return {};
    // The flag separates a place between rows (false) from one on a row (true).
    if (kind == Kind::folderRow || kind == Kind::fileManagerFolder)
        return {Decision::dropAboveRow(row, pastMiddle, folders_.model()->rowCount()), false};
    return {row, true};
}

bool ComVantorel_FerloFolderDropHandler::acceptDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent)
{
    ListDragPayload payload;
    const Kind kind = kindOf(mime, &payload);
    // Decided afresh from the drop's own data, row and keys, not from the last hover.
    const Qt::DropAction action = validate(kind, payload, row, pastMiddle, intent);
    // Ends the hover before the list changes, so a pending timer or blink cannot open a row
    // afterwards. It also runs for a refused drop.
    dragLeft();
    if (action == Qt::IgnoreAction)
        return false;
    const int target = Decision::dropAboveRow(row, pastMiddle, folders_.model()->rowCount());
    switch (kind) {
    case Kind::folderRow:
        // The target is counted with the dragged folder still in the list: folder 1 dropped on the
        // lower half of row 3 passes 4.
        folders_.moveFolder(payload.row, target);
        return true;
    case Kind::fileManagerFolder: {
        platform::Error error;
        const auto folder = ComVantorel_FerloFolder::sourceFolderWithPath(ComVantorel_FerloDroppedFiles::folderPath(mime), &error);
        // No folder could be made from the path, so the list stays as it is.
        if (!folder)
            return false;
        folders_.insertFolder(folder, target);
        return true;
    }
    default:
        // Takes the kinds that land on a row; Kind::none was refused above. It gets the row
        // itself, not the insertion target.
        return dropRules(kind, mime, payload, row, action);
    }
}

bool ComVantorel_FerloFolderDropHandler::dropRules(Kind kind, const QMimeData* mime, const ListDragPayload& payload,
                                                   int row, Qt::DropAction action)
{
    // validate() has already ensured that the row is inside the list. A folder row offers no
    // position among its rules, so the calls below pass -1 for it.
    const auto target = folders_.model()->folderAt(row);
    if (kind == Kind::rulesFile)
        return exchange_.importRulesFromFile(ComVantorel_FerloDroppedFiles::rulesFilePath(mime), target, -1);
    // payload.row is the folder the rules come from. Route::folderRow is the route on which
    // activeAfterDrop() keeps a rule's switch.
    if (kind == Kind::ruleRows)
        return ComVantorel_FerloRuleTransfer::transfer(rules_, folders_.model()->folderAt(payload.row), payload.indexes,
                                                       target, -1, action,
                                                       ComVantorel_FerloDropDecision::Route::folderRow);
    return ComVantorel_FerloRuleTransfer::dropArchivedRules(
        rules_, mime->data(ComVantorel_FerloRulePasteboard::rulesType), target, -1);
}

void ComVantorel_FerloFolderDropHandler::dragLeft()
{
    hover(-1, -1);
}

// Starts the spring timer for a new target row, except for the folder already selected. A negative
// springLoadDelay_ turns opening off.
void ComVantorel_FerloFolderDropHandler::hover(int row, int sourceRow)
{
    dragSourceRow_ = sourceRow;
    // Moves within one row must not restart the timer, or it would not run out while the mouse
    // keeps moving.
    if (row == dragTargetRow_)
        return;
    // Set before the blink is stopped, because stopping can emit dropHighlightChanged at once and
    // listeners should then find the new row.
    dragTargetRow_ = row;
    springTimer_.stop();
    // The blink ends only on the row it began on.
    flicker_.stop();
    // Only rules (or a rules file) resting on another folder open it.
    if (row >= 0 && row != folders_.selectedRow() && springLoadDelay_ >= 0)
        springTimer_.start(springLoadDelay_);
}

void ComVantorel_FerloFolderDropHandler::openDropTargetNow()
{
    // Acts only while an opening is pending or blinking, and skips the rest of the wait.
    if (springTimer_.isActive() || flicker_.state() != QAbstractAnimation::Stopped)
        springLoad(dragTargetRow_, false);
}

void ComVantorel_FerloFolderDropHandler::springLoad(int row, bool animate)
{
    springTimer_.stop();
    // Gives up if the row has no folder or is no longer the target.
    if (!folders_.model()->folderAt(row) || row != dragTargetRow_)
        return;
    // With motion allowed, the blink's finished() opens the row later; otherwise it opens right
    // here.
    if (animate && platform::ui::MotionSetting::animates(motion_)) {
        flicker_.start();
        return;
    }
    // Breaking off a running blink does not emit finished(), so the row opens once.
    flicker_.stop();
    openRow(row);
}

void ComVantorel_FerloFolderDropHandler::openRow(int row)
{
    // The drag may have left the row while it blinked.
    const auto folder = folders_.model()->folderAt(row);
    if (!folder || row != dragTargetRow_)
        return;
    // Selected before the signal goes out, so listeners find the new folder current.
    folders_.setCurrentFolder(folder);
    emit springLoaded(row);
}
