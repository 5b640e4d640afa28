#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"
#include "pane/common/pickers/PickerContext.h"

#include <memory>

class ComVantorel_FerloRuleSchema;
class ComVantorel_FerloValueCompletions;

// What every row's pop-ups and value fields offer for one opening of the
// rule sheet: the recent folders, servers, kinds, applications, folders and
// attributes all rules use, the script files of the loaded rule sets, and
// the words a value field completes (the folder's items' values, the tags
// known, the words of all rules), worked out off the main thread. Made
// afresh for each opening, so that what other rules took up since the last
// one is offered and the pop-ups of an earlier opening change nothing.
//
// Main thread only. The completions end with close().
class ComVantorel_FerloSheetPickerLists final {
public:
    ComVantorel_FerloSheetPickerLists();
    ~ComVantorel_FerloSheetPickerLists();
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloSheetPickerLists)

    // Fills `pickers` for opening `rule` of `folder` (its own attributes
    // too, also when its folder's rule set is not loaded).
    void open(ComVantorel_FerloPickerContext& pickers, const ComVantorel_FerloFolder::Ptr& folder,
              const ComVantorel_FerloRule& rule, const ComVantorel_FerloRuleSchema& schema);
    void close();

private:
    static ComVantorel_FerloPickerContext::ObjectListPtr newList(const platform::Array& items);
    // One shared list per value type and use, read from the loaded rule
    // sets when first asked for.
    static std::function<ComVantorel_FerloPickerContext::ObjectListPtr(const QString&, bool)> scriptFileLists();

    std::unique_ptr<ComVantorel_FerloValueCompletions> completions_;
};
