/*
 * Packs dragged rules into mime data, and decides what a drag over the rule list may do and where
 * it lands. Each query first classifies the data, then turns the pointer position into a target
 * row, then picks an action. The drop itself repeats these steps from the mime data, because
 * nothing is remembered between calls. An accepted drop is converted from visible rows to a real
 * index and handed to the transfer or import code.
 */
#include "pane/lists/RuleDropHandler.h"

#include "pane/lists/DroppedFiles.h"
#include "pane/lists/FolderListController.h"
#include "pane/lists/RuleExchange.h"
#include "pane/lists/RuleListController.h"
#include "pane/lists/RulePasteboard.h"
#include "pane/lists/RuleTransfer.h"

#include <QMimeData>

#include <numeric>

using Decision = ComVantorel_FerloDropDecision;

namespace {

// Row numbers from 0 up to count - 1: a count of 3 gives 0, 1, 2, and 0 gives an empty list.
QList<int> allRows(int count)
{
    QList<int> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

ComVantorel_FerloRuleDropHandler::ComVantorel_FerloRuleDropHandler(ComVantorel_FerloFolderListController& folders,
                                                                   ComVantorel_FerloRuleListController& rules,
                                                                   ComVantorel_FerloRuleExchange& exchange,
                                                                   QByteArray session, QObject* parent)
    : QObject(parent), folders_(folders), rules_(rules), exchange_(exchange), session_(std::move(session))
{
}

QMimeData* ComVantorel_FerloRuleDropHandler::mimeDataForRows(const QList<int>& rows)
{
    const QList<int> indexes = rules_.model()->realIndexesForVisibleRows(rows, nullptr);
    // A drag needs at least one real index and a selected folder row, since the payload names its
    // source by both. Null means there is nothing to drag.
    if (indexes.isEmpty() || folders_.selectedRow() < 0)
        return nullptr;
    std::vector<ComVantorel_FerloRulePtr> dragged;
    QStringList names;
    // Rows without a rule are skipped, so the archive and the plain text hold the same rules in
    // the same order.
    for (int row : rows)
        if (const auto rule = rules_.model()->ruleAt(row)) {
            dragged.push_back(rule);
            names.append(rule->name());
        }
    auto* mime = new QMimeData;
    mime->setData(ListDragPayload::ruleLocationType, ListDragPayload{session_, folders_.selectedRow(), indexes}.encode());
    mime->setData(ComVantorel_FerloRulePasteboard::rulesType, ComVantorel_FerloRulePasteboard::archiveRules(dragged));
    mime->setText(names.join(QLatin1Char('\n')));
    return mime;
}

// The order of the tests matters. A drag from this list carries the rule archive as well as its
// location, so the location must be tried first, or the drag would count as foreign rules and
// could only be copied. The payload is filled only when the answer is ruleRows.
ComVantorel_FerloRuleDropHandler::Kind ComVantorel_FerloRuleDropHandler::kindOf(const QMimeData* mime,
                                                                                ListDragPayload* payload) const
{
    if (!mime || !rules_.currentFolder())
        return Kind::none;
    // A location that does not decode with this session, names a folder row that is not there or
    // lists no indexes is passed over, and the archive is tried next.
    if (const auto decoded = ListDragPayload::decode(mime->data(ListDragPayload::ruleLocationType), session_);
        decoded && folders_.model()->folderAt(decoded->row) && !decoded->indexes.isEmpty()) {
        *payload = *decoded;
        return Kind::ruleRows;
    }
    if (ComVantorel_FerloRulePasteboard::hasRules(mime))
        return Kind::foreignRules;
    if (!ComVantorel_FerloDroppedFiles::rulesFilePath(mime).isEmpty())
        return Kind::rulesFile;
    return Kind::none;
}

Qt::DropAction ComVantorel_FerloRuleDropHandler::validate(Kind kind, const ListDragPayload& payload, int targetRow,
                                                          Intent intent) const
{
    // Rules from elsewhere and rules files are copied whatever the intent or target row.
    if (kind == Kind::foreignRules || kind == Kind::rulesFile)
        return Qt::CopyAction;
    if (kind != Kind::ruleRows)
        return Qt::IgnoreAction;
    const bool sameFolder = folders_.model()->folderAt(payload.row) == rules_.currentFolder();
    // The payload holds real indexes but the target is a visible row, so the indexes are converted
    // before the two are compared. Rules of another folder have no rows in this list.
    const QList<int> draggedRows = sameFolder ? rules_.model()->visibleRowsForRealIndexes(payload.indexes) : QList<int>();
    return Decision::rulesInRuleList(sameFolder, draggedRows, Decision::isContiguous(payload.indexes), targetRow, intent);
}

Qt::DropAction ComVantorel_FerloRuleDropHandler::validateDrop(const QMimeData* mime, int row, bool pastMiddle,
                                                              Intent intent)
{
    ListDragPayload payload;
    const Kind kind = kindOf(mime, &payload);
    return validate(kind, payload, Decision::dropAboveRow(row, pastMiddle, rules_.model()->rowCount()), intent);
}

ComVantorel_FerloListDropTarget::Place ComVantorel_FerloRuleDropHandler::dropPlace(const QMimeData* mime, int row,
                                                                                   bool pastMiddle) const
{
    ListDragPayload payload;
    const Kind kind = kindOf(mime, &payload);
    const int target = Decision::dropAboveRow(row, pastMiddle, rules_.model()->rowCount());
    // Asked with no particular intent; a refused drop has an empty place.
    if (validate(kind, payload, target, Intent::unspecified) == Qt::IgnoreAction)
        return {};
    return {target, false};
}

bool ComVantorel_FerloRuleDropHandler::acceptDrop(const QMimeData* mime, int row, bool pastMiddle, Intent intent)
{
    ListDragPayload payload;
    const Kind kind = kindOf(mime, &payload);
    const int target = Decision::dropAboveRow(row, pastMiddle, rules_.model()->rowCount());
    const Qt::DropAction action = validate(kind, payload, target, intent);
    if (action == Qt::IgnoreAction)
        return false;
    bool complete = true;
    // While a search is on, visible rows and real indexes differ. If it shows the rules at 1, 4
    // and 6, visibleReal is 1, 4, 6, and the real insertion index is worked out from that list and
    // the target row.
    const QList<int> visibleReal = rules_.model()->realIndexesForVisibleRows(allRows(rules_.model()->rowCount()), &complete);
    const int index = Decision::insertionIndex(visibleReal, target);
    const auto folder = rules_.currentFolder();
    switch (kind) {
    case Kind::ruleRows:
        // The action goes along because only this kind can be something other than a copy.
        return ComVantorel_FerloRuleTransfer::transfer(rules_, folders_.model()->folderAt(payload.row), payload.indexes,
                                                       folder, index, action, Decision::Route::ruleList);
    case Kind::rulesFile:
        return exchange_.importRulesFromFile(ComVantorel_FerloDroppedFiles::rulesFilePath(mime), folder, index);
    case Kind::foreignRules:
        return ComVantorel_FerloRuleTransfer::dropArchivedRules(
            rules_, mime->data(ComVantorel_FerloRulePasteboard::rulesType), folder, index);
    // Not reached, as validate() answers IgnoreAction for this kind; it completes the switch.
    case Kind::none:
        break;
    }
    return false;
}
