/*
 * Fills the picker context for one opening of the rule sheet and owns the word completions behind
 * it. open() puts fresh lists and functions into the context, so whoever still holds those of an
 * earlier opening keeps a separate set. The script lists are read only on demand, the others at
 * once. The two functions for value words watch the completions without owning them, so close() or
 * another open() turns the earlier ones into no-ops.
 */
#include "pane/editor/SheetPickerLists.h"

#include "model/rules/RuleSet.h"
#include "pane/editor/SheetReferencedLists.h"
#include "pane/common/fields/ValueCompletions.h"
#include "pane/editor/rows/ReferencedScripts.h"
#include "pane/editor/rows/ValueType.h"

#include <QHash>
#include <QPointer>

#include <optional>

// Constructor and destructor are defined here because the header only declares the completions
// class, and its unique_ptr needs the complete type to destroy it.
ComVantorel_FerloSheetPickerLists::ComVantorel_FerloSheetPickerLists() = default;
ComVantorel_FerloSheetPickerLists::~ComVantorel_FerloSheetPickerLists() = default;

ComVantorel_FerloPickerContext::ObjectListPtr ComVantorel_FerloSheetPickerLists::newList(const platform::Array& items)
{
    auto list = std::make_shared<ComVantorel_FerloPopUpObjectList>();
    for (const platform::Value& item : items)
        list->items.append(item);
    return list;
}

std::function<ComVantorel_FerloPickerContext::ObjectListPtr(const QString&, bool)>
ComVantorel_FerloSheetPickerLists::scriptFileLists()
{
    using Referenced = ComVantorel_FerloReferencedScripts;
    using ListPtr = ComVantorel_FerloPickerContext::ObjectListPtr;
    // The returned function and its copies share this cache and the script reader, which live as
    // long as one of those copies does.
    auto lists = std::make_shared<QHash<QString, ListPtr>>();
    auto referenced = std::make_shared<std::optional<Referenced>>();
    return [lists, referenced](const QString& valueType, bool isCriteria) {
        const QString key = valueType + (isCriteria ? QStringLiteral("/condition") : QStringLiteral("/action"));
        // The test is on the pointer and not on the contents, so a list that came out empty is
        // found again too and not read a second time.
        if (ListPtr found = lists->value(key))
            return found;
        // The reader is made at the first request and then serves the other languages and uses as
        // well.
        if (!*referenced)
            referenced->emplace();
        using ValueType = ComVantorel_FerloValueType;
        // Any value type other than the shell and AppleScript ones is taken as JavaScript, so a
        // new script type needs its own case here.
        const Referenced::Language language = valueType == ValueType::shellScript ? Referenced::Language::shell
            : valueType == ValueType::appleScript                                  ? Referenced::Language::appleScript
                                                                                   : Referenced::Language::javaScript;
        auto list = std::make_shared<ComVantorel_FerloPopUpObjectList>();
        for (const platform::Value& script :
             (*referenced)->scripts(language, isCriteria ? Referenced::Use::condition : Referenced::Use::action))
            list->items.append(script);
        lists->insert(key, list);
        return ListPtr(list);
    };
}

void ComVantorel_FerloSheetPickerLists::open(ComVantorel_FerloPickerContext& pickers,
                                             const ComVantorel_FerloFolder::Ptr& folder,
                                             const ComVantorel_FerloRule& rule,
                                             const ComVantorel_FerloRuleSchema& schema)
{
    using Lists = ComVantorel_FerloSheetReferencedLists;
    // Scripts other rules took up since the last opening are listed.
    pickers.scriptFiles = scriptFileLists();
    pickers.recentFolders = newList(Lists::recentFolders(ComVantorel_FerloFolderPopUpController::recentFolderLimit));
    pickers.servers = newList(Lists::referencedServers());
    platform::Array kinds;
    for (const QString& kind : Lists::referencedKinds())
        kinds.append(kind);
    pickers.kinds = newList(kinds);
    pickers.referencedApps = Lists::referencedApps();
    pickers.referencedFolders = Lists::referencedFolders();
    // This list is shared and then extended in place with the rule's own attributes.
    pickers.catalogueAttributes = std::make_shared<QStringList>(Lists::referencedAttributes());
    for (const QString& key : rule.referencedNonstandardAttributes())
        ComVantorel_FerloPickerContext::addCatalogueAttribute(*pickers.catalogueAttributes, key);
    // Assigning destroys the completions of the opening before, if close() has not done so. A null
    // folder gives an empty path.
    completions_ = std::make_unique<ComVantorel_FerloValueCompletions>(
        folder ? folder->path() : QString(), Lists::ruleWords(schema), ComVantorel_FerloRuleSet::allReferencedTags());
    const QPointer<ComVantorel_FerloValueCompletions> words = completions_.get();
    pickers.completeValue = [words](const QString& key, const QString& prefix,
                                    ComVantorel_FerloPickerContext::CompletionAnswer answer) {
        // Once the completions are gone, the request is dropped and `answer` is never called.
        if (words)
            words->completions(key, prefix, std::move(answer));
    };
    pickers.rememberValueWords = [words](const QString& text) {
        if (words)
            words->addWords(text);
    };
}

void ComVantorel_FerloSheetPickerLists::close()
{
    completions_.reset();
}
