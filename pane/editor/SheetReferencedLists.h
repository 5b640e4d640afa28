#pragma once

#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ComVantorel_FerloRuleSchema;
namespace platform {
class Predicate;
}

// The lists the rule editor sheet gathers afresh at each opening, so that
// what one rule already names is offered in the next: the folders,
// applications, servers, kinds and catalogue attributes every loaded rule set
// refers to (each once), and the recently used destination folders, read
// from and saved to the preference "DestinationFolderQuicklist"; and the
// words the rules' text values and actions hold, which value fields complete.
class ComVantorel_FerloSheetReferencedLists {
public:
    // The folders the actions of every loaded rule set name, without the
    // Trash, the parent folder and the monitored folder.
    static platform::Array referencedFolders();
    static platform::Array referencedApps();
    static platform::Array referencedServers();
    // The "ferlokind:" values of the kind conditions.
    static QStringList referencedKinds();
    // The "ferlospot:" and "ferlobuiltin:" keys, sorted without regard to case.
    static QStringList referencedAttributes();

    // The recent destination folders as last saved, most recent first, at
    // most `limit` of them; none when nothing was saved or it cannot be read.
    static platform::Array recentFolders(int limit);
    // Saves the first `limit` of `folders` (the ones that are folders);
    // false when the preference could not be written.
    static bool saveRecentFolders(const QList<platform::Value>& folders, int limit);

    // The completion words of every loaded rule: those of each condition's
    // text value (stringValueFromPredicate) and those each action offers.
    static QStringList ruleWords(const ComVantorel_FerloRuleSchema& schema);
    // The text a condition compares against, reduced through its value
    // template; none for conditions whose value is not a text, and for
    // conditions the vocabulary does not know (logged).
    static std::optional<QString> stringValueFromPredicate(const ComVantorel_FerloRuleSchema& schema,
                                                           const platform::Predicate& predicate);

    // `values` with each element once (by isEqual), in their first order.
    static platform::Array distinct(const platform::Array& values);
};
