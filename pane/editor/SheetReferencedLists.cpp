/*
 * Collects what the loaded rule sets refer to, reads and saves the recent folders, and gathers the
 * words for completion. The reference lists take the rule sets' raw lists, where a name may occur
 * many times, and keep the first of each. ruleWords() goes through the rules itself, with
 * stringValueFromPredicate() picking the text out of each condition. Nothing is kept between
 * calls, so each one reads its sources again.
 */
#include "pane/editor/SheetReferencedLists.h"
#include "pane/editor/rows/ValueType.h"

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "model/files/MonitoredFolder.h"
#include "model/files/ParentFolder.h"
#include "model/files/TrashFolder.h"
#include "model/actions/Action.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSet.h"
#include "model/rules/StringOperators.h"
#include "model/rules/ValueTemplate.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pemmet/Logging.h"

#include <QSet>

#include <algorithm>

using ValueType = ComVantorel_FerloValueType;

namespace {

using Set = ComVantorel_FerloRuleSet;
using Folder = ComVantorel_FerloFolder;

// The comparison regards case and the first order stays: "b", "a", "b", "A" gives "b", "a", "A".
QStringList distinctNames(const QStringList& names)
{
    QStringList once;
    for (const QString& name : names)
        if (!once.contains(name))
            once.append(name);
    return once;
}

} // namespace

platform::Array ComVantorel_FerloSheetReferencedLists::distinct(const platform::Array& values)
{
    platform::Array once;
    for (const platform::Value& value : values)
        if (!once.contains(value))
            once.append(value);
    return once;
}

platform::Array ComVantorel_FerloSheetReferencedLists::referencedFolders()
{
    // Compared by identity: each of these exists once in the process.
    const Folder::Ptr abstract[] = {Folder::trashFolder(), Folder::parentFolder(), Folder::monitoredFolder()};
    platform::Array folders;
    for (const platform::Value& value : distinct(Set::allReferencedFolders())) {
        const Folder::Ptr folder = value.as<Folder>();
        // The null test also drops a value that is not a folder.
        if (folder && std::find(std::begin(abstract), std::end(abstract), folder) == std::end(abstract))
            folders.append(value);
    }
    return folders;
}

platform::Array ComVantorel_FerloSheetReferencedLists::referencedApps()
{
    return distinct(Set::allReferencedApps());
}

platform::Array ComVantorel_FerloSheetReferencedLists::referencedServers()
{
    return distinct(Set::allReferencedServers());
}

QStringList ComVantorel_FerloSheetReferencedLists::referencedKinds()
{
    return distinctNames(Set::allReferencedSpotlightKinds());
}

QStringList ComVantorel_FerloSheetReferencedLists::referencedAttributes()
{
    QStringList keys = distinctNames(Set::allReferencedNonstandardAttributes());
    // Names that differ only in case are equal to this comparison, and the stable sort leaves them
    // in the order they were found: "size", "Date", "Size" becomes "Date", "size", "Size".
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return keys;
}

platform::Array ComVantorel_FerloSheetReferencedLists::recentFolders(int limit)
{
    platform::Array folders;
    for (const platform::Value& value : distinct(ComVantorel_FerloCommon::destinationFoldersQuicklist())) {
        // Only folders already taken count towards the limit, so duplicates and values that are no
        // folder use up no place. With a limit of 2, the entries A, A, a text, B, C give A and B.
        if (folders.count() >= limit)
            break;
        if (value.as<Folder>())
            folders.append(value);
    }
    return folders;
}

bool ComVantorel_FerloSheetReferencedLists::saveRecentFolders(const QList<platform::Value>& folders, int limit)
{
    // The pop-ups append a rule's unlisted folders at the end; the list on
    // disk stays as short as the menu promises.
    platform::Array kept;
    for (const platform::Value& value : folders) {
        if (kept.count() >= limit)
            break;
        // Duplicates are dropped before they can take a place: with a limit of 2, the folders A,
        // A, B, C are saved as A and B.
        if (value.as<Folder>() && !kept.contains(value))
            kept.append(value);
    }
    return ComVantorel_FerloCommon::writeDestinationFoldersQuicklist(kept);
}

std::optional<QString> ComVantorel_FerloSheetReferencedLists::stringValueFromPredicate(
    const ComVantorel_FerloRuleSchema& schema, const platform::Predicate& predicate)
{
    const platform::Value attribute = ferloAttribute(predicate);
    const auto op = ferloOperator(predicate);
    // A predicate without a text attribute or an operator leaves here quietly. ruleWords() passes
    // in every node of a condition tree, and only those that get past this point can be logged as
    // unknown.
    if (!attribute.isString() || !op)
        return std::nullopt;
    const QString typeClass = ComVantorel_FerloSimpleCriteriaController::typeClassForAttribute(schema, attribute.toString());
    const auto description = schema.valueDescriptionForAttributeType(typeClass, *op);
    if (!description) {
        PemmetLog(QStringLiteral("Could not find entries for predicate. Posssible rule corruption: %1")
                      .arg(predicate.description()));
        return std::nullopt;
    }
    const platform::Value value = ferloValue(predicate);
    // Both tests are needed: the schema must describe the value as a text, and the value held must
    // be one.
    if (description->valueType != ValueType::string || !value.isString())
        return std::nullopt;
    // With a template, only the part of the text that stands for VALUE is wanted; a missing or
    // empty template leaves the text whole.
    if (description->valueTemplate.isString() && !description->valueTemplate.toString().isEmpty())
        return ferloExtractValueFromString(description->valueTemplate.toString(), value.toString(),
                                           QStringLiteral("VALUE"));
    return value.toString();
}

QStringList ComVantorel_FerloSheetReferencedLists::ruleWords(const ComVantorel_FerloRuleSchema& schema)
{
    QStringList words;
    // The set answers quickly whether a word is known, while the list keeps the words in the order
    // they were first met.
    QSet<QString> seen;
    const auto add = [&](const QStringList& more) {
        for (const QString& word : more)
            if (!seen.contains(word)) {
                seen.insert(word);
                words.append(word);
            }
    };
    // The callback writes into the local list through references, so it must not run after this
    // method returns. It never uses the stop flag, so no rule set is skipped.
    Set::enumerateAllRuleSetsUsingBlock([&](const Set::FolderPtr&, const ComVantorel_FerloRuleSetPtr& set, bool*) {
        for (const ComVantorel_FerloRulePtr& rule : set->ruleList()) {
            // A rule without a cached predicate still adds the words of its actions. The predicate
            // is walked as const, so that gathering words cannot change the rule's own conditions.
            if (const auto predicate = rule->cachedPredicate())
                std::as_const(*predicate).pemmetEnumerateSubpredicatesUsingBlock(
                    [&](const platform::Predicate& node, bool*) {
                        if (const std::optional<QString> text = stringValueFromPredicate(schema, node))
                            add(ComVantorel_FerloStringOperators::ferloCompletionStrings(*text));
                    });
            for (const ComVantorel_FerloRule::ActionPtr& action : rule->actionList())
                if (action)
                    add(action->completionStrings());
        }
    });
    return words;
}
