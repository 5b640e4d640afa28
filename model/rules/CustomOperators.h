#pragma once

#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

// The custom operators of comparison conditions (operator type 11): a
// selector such as "ferloIsInTheLast:" sent to the condition's left value
// (the receiver: a file attribute, wrapped, or an attribute proxy, or a
// predicate proxy token) with its right value as the argument. The answer
// is the condition's result.
//
// registerOperators() puts every selector into the platform predicates'
// operator table (platform::PredicateOperatorRegistry), the only way a
// comparison reaches them.
//
// Receivers. Texts, dates and lists answer as plain values or wrapped
// (ComVantorel_FerloString, _FerloDate, _FerloArray); a number wrapper, the
// attribute proxies and the file data answer what they implement; a
// predicate proxy token (ComVantorel_FerloProxiedValue) answers through the
// value it stands for. A receiver that does not answer a selector raises
// "NSInvalidArgumentException" (a rule the vocabulary would not have made);
// a proxy token whose value has the wrong kind raises
// "FerloRuleEvaluationException" ("Unexpected value type in <selector>:
// <value>"). Attribute proxies raise their own exceptions (size, text).
//
// What each answers:
// - ferloIsEmpty: no characters / no elements / the null date (a wrapped
//   date made from no date; a plain date never is) / a number wrapper
//   holding no number (a plain number never is) / a file without content
//   types / null. The argument is ignored.
// - ferloContainsObject:, ferloContainsDomain:, ferloMatchesPattern: on
//   texts (ComVantorel_FerloStringOperators); ferloMatchesPattern: on a
//   list: some text element matches.
// - ferloContainsObjects:, ferloContainsObjectThatContainsObject:,
//   ferloContainsObjectThatContainsDomain:,
//   ferloContainsObjectThatMatchesPattern: on lists
//   (ComVantorel_FerloArrayOperators); the last two answer NO for a text.
// - ferloIsInTheLast:, ferloIsInTheNext: on dates
//   (ComVantorel_FerloDateOperators); NO for a text.
// - ferloIsInTheTop: the file ranks among the first N (N > 0) or the last
//   -N (N < 0) of its siblings by the attribute (date and number wrappers
//   by their key, the size proxy by "size"); NO for a wrapper without a file
//   and through a proxy token.
// - ferloDidChange: the attribute differs from the value the current rule
//   saw last (ComVantorel_FerloValueChange): wrappers under their key with
//   their plain value, the size proxy under "size", a proxy token under its
//   change key with its value.
// - matchesRecurrence:, isBeforeRecurrence:, isAfterRecurrence: on dates
//   and the current-date proxy, with a time recurrence
//   (ComVantorel_FerloRecurrenceMatching); any other argument gives NO.
// - isType: (content-type proxy), containsText:, containsPattern:
//   (text-content proxy), passesShellScript:, passesAppleScript:,
//   passesJavaScript: (the file data itself).
class ComVantorel_FerloCustomOperators {
public:
    using Function = bool (*)(const platform::Value& receiver, const platform::Value& argument);

    ComVantorel_FerloCustomOperators() = delete;

    // Every selector answered here.
    static const QStringList& selectors();
    // The function of `selector`; null for one not answered here.
    static Function find(const QString& selector);
    // Registers every selector with platform::PredicateOperatorRegistry.
    // Calling it again changes nothing.
    static void registerOperators();
    // `selector` sent to `receiver`; an unknown selector raises "NSInvalidArgumentException".
    static bool perform(const QString& selector, const platform::Value& receiver, const platform::Value& argument);

    static bool ferloIsEmpty(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloContainsObject(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloContainsDomain(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloMatchesPattern(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloContainsObjects(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloContainsObjectThatContainsObject(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloContainsObjectThatContainsDomain(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloContainsObjectThatMatchesPattern(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloIsInTheLast(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloIsInTheNext(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloIsInTheTop(const platform::Value& receiver, const platform::Value& argument);
    static bool ferloDidChange(const platform::Value& receiver, const platform::Value& argument);
    static bool matchesRecurrence(const platform::Value& receiver, const platform::Value& argument);
    static bool isBeforeRecurrence(const platform::Value& receiver, const platform::Value& argument);
    static bool isAfterRecurrence(const platform::Value& receiver, const platform::Value& argument);
    static bool isType(const platform::Value& receiver, const platform::Value& argument);
    static bool containsText(const platform::Value& receiver, const platform::Value& argument);
    static bool containsPattern(const platform::Value& receiver, const platform::Value& argument);
    static bool passesShellScript(const platform::Value& receiver, const platform::Value& argument);
    static bool passesAppleScript(const platform::Value& receiver, const platform::Value& argument);
    static bool passesJavaScript(const platform::Value& receiver, const platform::Value& argument);
};
