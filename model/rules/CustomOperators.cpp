#include "model/rules/CustomOperators.h"

#include "model/files/Array.h"
#include "model/files/CurrentDateProxy.h"
#include "model/files/Date.h"
#include "model/files/FileContentTypeProxy.h"
#include "model/files/FileData.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/NumberProxy.h"
#include "model/files/RankTest.h"
#include "model/files/RecurrenceMatching.h"
#include "model/files/String.h"
#include "model/files/TextContentProxy.h"
#include "model/files/ValueChange.h"
#include "model/rules/ArrayOperators.h"
#include "model/rules/DateOperators.h"
#include "model/rules/OperatorArgument.h"
#include "model/rules/ProxiedValue.h"
#include "model/rules/StringOperators.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/InterfaceCast.h"
#include "platform/predicates/Predicate.h"
#include "platform/predicates/PredicateOperatorRegistry.h"

#include <QHash>

#include <mutex>
#include <utility>

using platform::Array;
using platform::Date;
using platform::Value;
using Operators = ComVantorel_FerloCustomOperators;

namespace {

// ---------------------------------------------------------------- receivers

// The object `value` holds as a T (a wrapper class or an interface), or
// null; valid while `value` holds it. Every condition asks for every file,
// so the cast is worked out once per class (platform::interfaceOf).
template <typename T>
T* objectOf(const Value& value)
{
    return value.isObject() ? platform::interfaceOf<T>(value.toObject().get()) : nullptr;
}

std::optional<QString> textOf(const Value& value)
{
    if (value.isString())
        return value.toString();
    if (const auto* wrapper = objectOf<ComVantorel_FerloString>(value))
        return wrapper->stringValue();
    return std::nullopt;
}

std::optional<Date> dateOf(const Value& value)
{
    if (value.isDate())
        return value.toDate();
    if (const auto* wrapper = objectOf<ComVantorel_FerloDate>(value))
        return wrapper->dateValue();
    return std::nullopt;
}

std::optional<Array> listOf(const Value& value)
{
    if (value.isArray())
        return value.toArray();
    if (const auto* wrapper = objectOf<ComVantorel_FerloArray>(value))
        return wrapper->arrayValue();
    return std::nullopt;
}

ComVantorel_FerloProxiedValue* proxiedOf(const Value& value)
{
    return objectOf<ComVantorel_FerloProxiedValue>(value);
}

[[noreturn]] void unrecognized(const QString& selector, const Value& receiver)
{
    throw platform::FerloException(platform::Predicate::invalidArgumentException,
                                   QStringLiteral("%1 sent to a value that does not answer it: %2")
                                       .arg(selector, receiver.description()));
}

[[noreturn]] void unexpectedType(const QString& selector, const Value& value)
{
    throw platform::FerloException(ComVantorel_FerloFileData::ruleEvaluationException,
                                   QStringLiteral("Unexpected value type in %1: %2").arg(selector, value.description()));
}

// The proxied value's text or date, or the type error.
QString proxiedText(ComVantorel_FerloProxiedValue& proxied, const QString& selector)
{
    const Value value = proxied.ferloProxiedValue();
    if (const std::optional<QString> text = textOf(value))
        return *text;
    unexpectedType(selector, value);
}

Date proxiedDate(ComVantorel_FerloProxiedValue& proxied, const QString& selector)
{
    const Value value = proxied.ferloProxiedValue();
    if (const std::optional<Date> date = dateOf(value))
        return *date;
    unexpectedType(selector, value);
}

// The domain argument as text: a text as it stands, anything else by its description.
QString domainText(const Value& argument)
{
    const Value plain = ComVantorel_FerloValueWrapper::unwrapped(argument);
    return plain.isString() ? plain.toString() : plain.description();
}

// ---------------------------------------------------------------- shared tests

bool wrapperIsInTheTop(const ComVantorel_FerloValueWrapper& wrapper, const Value& n)
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = wrapper.fileData();
    const QString key = wrapper.key();
    if (!file || key.isEmpty())
        return false;
    quint64 rank = ComVantorel_FerloFileData::notFound;
    quint64 count = 0;
    file->getRank(&rank, &count, key);
    return ComVantorel_FerloRankTest::isInTheTop(rank, count, ComVantorel_FerloOperatorArgument::integerValue(n));
}

bool plainValuesEqual(const Value& stored, const Value& current)
{
    return ComVantorel_FerloValueWrapper::unwrapped(stored).isEqual(ComVantorel_FerloValueWrapper::unwrapped(current));
}

bool valueDidChange(const std::shared_ptr<ComVantorel_FerloFileData>& file, const QString& key, const Value& current)
{
    return file && !key.isEmpty()
        && ComVantorel_FerloValueChange::didChange(*file, key, ComVantorel_FerloValueWrapper::unwrapped(current),
                                                   plainValuesEqual);
}

using RecurrenceTest = bool (*)(Date, const ComVantorel_FerloRecurrenceMatching&);
using ProxyRecurrenceTest = bool (ComVantorel_FerloCurrentDateProxy::*)(const Value&) const;

bool recurrenceTest(const QString& selector, const Value& receiver, const Value& argument, RecurrenceTest test,
                    ProxyRecurrenceTest proxyTest)
{
    if (const auto proxy = receiver.as<ComVantorel_FerloCurrentDateProxy>())
        return (proxy.get()->*proxyTest)(argument);
    std::optional<Date> date;
    if (const auto proxied = proxiedOf(receiver))
        date = proxiedDate(*proxied, selector);
    else
        date = dateOf(receiver);
    if (!date)
        unrecognized(selector, receiver);
    const auto recurrence = argument.as<ComVantorel_FerloRecurrenceMatching>();
    return recurrence && test(*date, *recurrence);
}

using DateTest = bool (*)(Date, const Value&);

bool relativeDateTest(const QString& selector, const Value& receiver, const Value& argument, DateTest test)
{
    if (const auto proxied = proxiedOf(receiver))
        return test(proxiedDate(*proxied, selector), argument);
    if (const std::optional<Date> date = dateOf(receiver))
        return test(*date, argument);
    if (textOf(receiver))
        return false;
    unrecognized(selector, receiver);
}

std::shared_ptr<ComVantorel_FerloFileData> fileReceiver(const QString& selector, const Value& receiver)
{
    if (auto file = receiver.as<ComVantorel_FerloFileData>())
        return file;
    unrecognized(selector, receiver);
}

// ---------------------------------------------------------------- the table

const std::vector<std::pair<QString, Operators::Function>>& table()
{
    static const std::vector<std::pair<QString, Operators::Function>> entries = {
        {QStringLiteral("ferloIsEmpty:"), &Operators::ferloIsEmpty},
        {QStringLiteral("ferloContainsObject:"), &Operators::ferloContainsObject},
        {QStringLiteral("ferloContainsDomain:"), &Operators::ferloContainsDomain},
        {QStringLiteral("ferloMatchesPattern:"), &Operators::ferloMatchesPattern},
        {QStringLiteral("ferloContainsObjects:"), &Operators::ferloContainsObjects},
        {QStringLiteral("ferloContainsObjectThatContainsObject:"), &Operators::ferloContainsObjectThatContainsObject},
        {QStringLiteral("ferloContainsObjectThatContainsDomain:"), &Operators::ferloContainsObjectThatContainsDomain},
        {QStringLiteral("ferloContainsObjectThatMatchesPattern:"), &Operators::ferloContainsObjectThatMatchesPattern},
        {QStringLiteral("ferloIsInTheLast:"), &Operators::ferloIsInTheLast},
        {QStringLiteral("ferloIsInTheNext:"), &Operators::ferloIsInTheNext},
        {QStringLiteral("ferloIsInTheTop:"), &Operators::ferloIsInTheTop},
        {QStringLiteral("ferloDidChange:"), &Operators::ferloDidChange},
        {QStringLiteral("matchesRecurrence:"), &Operators::matchesRecurrence},
        {QStringLiteral("isBeforeRecurrence:"), &Operators::isBeforeRecurrence},
        {QStringLiteral("isAfterRecurrence:"), &Operators::isAfterRecurrence},
        {QStringLiteral("isType:"), &Operators::isType},
        {QStringLiteral("containsText:"), &Operators::containsText},
        {QStringLiteral("containsPattern:"), &Operators::containsPattern},
        {QStringLiteral("passesShellScript:"), &Operators::passesShellScript},
        {QStringLiteral("passesAppleScript:"), &Operators::passesAppleScript},
        {QStringLiteral("passesJavaScript:"), &Operators::passesJavaScript},
    };
    return entries;
}

} // namespace

// ---------------------------------------------------------------- table access

const QStringList& Operators::selectors()
{
    static const QStringList names = [] {
        QStringList list;
        for (const auto& entry : table())
            list.append(entry.first);
        return list;
    }();
    return names;
}

Operators::Function Operators::find(const QString& selector)
{
    for (const auto& [name, function] : table()) {
        if (name == selector)
            return function;
    }
    return nullptr;
}

void Operators::registerOperators()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [name, function] : table())
            platform::PredicateOperatorRegistry::registerOperator(name, function);
    });
}

bool Operators::perform(const QString& selector, const Value& receiver, const Value& argument)
{
    const Function function = find(selector);
    if (!function)
        unrecognized(selector, receiver);
    return function(receiver, argument);
}

// ---------------------------------------------------------------- the operators

bool Operators::ferloIsEmpty(const Value& receiver, const Value& argument)
{
    if (const auto proxied = proxiedOf(receiver))
        return ferloIsEmpty(proxied->ferloProxiedValue(), argument);
    if (receiver.isNull())
        return true;
    if (const std::optional<QString> text = textOf(receiver))
        return text->isEmpty();
    if (receiver.isDate() || receiver.isNumber())
        return false;
    if (const auto date = receiver.as<ComVantorel_FerloDate>())
        return date->isNullDate();
    if (const std::optional<Array> list = listOf(receiver))
        return list->isEmpty();
    if (const auto number = receiver.as<ComVantorel_FerloNumberProxy>())
        return !number->hasNumber();
    if (const auto types = receiver.as<ComVantorel_FerloFileContentTypeProxy>())
        return types->ferloIsEmpty(argument);
    unrecognized(QStringLiteral("ferloIsEmpty:"), receiver);
}

bool Operators::ferloContainsObject(const Value& receiver, const Value& argument)
{
    static const QString selector = QStringLiteral("ferloContainsObject:");
    if (const auto proxied = proxiedOf(receiver))
        return ComVantorel_FerloStringOperators::ferloContainsObject(proxiedText(*proxied, selector), argument);
    if (const std::optional<QString> text = textOf(receiver))
        return ComVantorel_FerloStringOperators::ferloContainsObject(*text, argument);
    unrecognized(selector, receiver);
}

bool Operators::ferloContainsDomain(const Value& receiver, const Value& argument)
{
    static const QString selector = QStringLiteral("ferloContainsDomain:");
    if (const auto proxied = proxiedOf(receiver))
        return ComVantorel_FerloStringOperators::ferloContainsDomain(proxiedText(*proxied, selector),
                                                                     domainText(argument));
    if (const std::optional<QString> text = textOf(receiver))
        return ComVantorel_FerloStringOperators::ferloContainsDomain(*text, domainText(argument));
    unrecognized(selector, receiver);
}

bool Operators::ferloMatchesPattern(const Value& receiver, const Value& argument)
{
    static const QString selector = QStringLiteral("ferloMatchesPattern:");
    if (const auto proxied = proxiedOf(receiver))
        return ComVantorel_FerloStringOperators::ferloMatchesPattern(proxiedText(*proxied, selector), argument);
    if (const std::optional<QString> text = textOf(receiver))
        return ComVantorel_FerloStringOperators::ferloMatchesPattern(*text, argument);
    if (const std::optional<Array> list = listOf(receiver))
        return ComVantorel_FerloArrayOperators::ferloContainsObjectThatMatchesPattern(*list, argument);
    unrecognized(selector, receiver);
}

bool Operators::ferloContainsObjects(const Value& receiver, const Value& argument)
{
    if (const std::optional<Array> list = listOf(receiver))
        return ComVantorel_FerloArrayOperators::ferloContainsObjects(*list, argument);
    unrecognized(QStringLiteral("ferloContainsObjects:"), receiver);
}

bool Operators::ferloContainsObjectThatContainsObject(const Value& receiver, const Value& argument)
{
    if (const std::optional<Array> list = listOf(receiver))
        return ComVantorel_FerloArrayOperators::ferloContainsObjectThatContainsObject(*list, argument);
    unrecognized(QStringLiteral("ferloContainsObjectThatContainsObject:"), receiver);
}

bool Operators::ferloContainsObjectThatContainsDomain(const Value& receiver, const Value& argument)
{
    if (const std::optional<Array> list = listOf(receiver))
        return ComVantorel_FerloArrayOperators::ferloContainsObjectThatContainsDomain(*list, argument);
    if (textOf(receiver))
        return false;
    unrecognized(QStringLiteral("ferloContainsObjectThatContainsDomain:"), receiver);
}

bool Operators::ferloContainsObjectThatMatchesPattern(const Value& receiver, const Value& argument)
{
    if (const std::optional<Array> list = listOf(receiver))
        return ComVantorel_FerloArrayOperators::ferloContainsObjectThatMatchesPattern(*list, argument);
    if (textOf(receiver))
        return false;
    unrecognized(QStringLiteral("ferloContainsObjectThatMatchesPattern:"), receiver);
}

bool Operators::ferloIsInTheLast(const Value& receiver, const Value& argument)
{
    return relativeDateTest(QStringLiteral("ferloIsInTheLast:"), receiver, argument,
                            &ComVantorel_FerloDateOperators::ferloIsInTheLast);
}

bool Operators::ferloIsInTheNext(const Value& receiver, const Value& argument)
{
    return relativeDateTest(QStringLiteral("ferloIsInTheNext:"), receiver, argument,
                            &ComVantorel_FerloDateOperators::ferloIsInTheNext);
}

bool Operators::ferloIsInTheTop(const Value& receiver, const Value& argument)
{
    static const QString selector = QStringLiteral("ferloIsInTheTop:");
    if (const auto proxied = proxiedOf(receiver)) {
        // The proxied date belongs to no file, so it has no rank.
        proxiedDate(*proxied, selector);
        return false;
    }
    if (const auto size = receiver.as<ComVantorel_FerloFileSizeProxy>())
        return size->ferloIsInTheTop(argument);
    if (const auto date = receiver.as<ComVantorel_FerloDate>())
        return wrapperIsInTheTop(*date, argument);
    if (const auto number = receiver.as<ComVantorel_FerloNumberProxy>())
        return wrapperIsInTheTop(*number, argument);
    unrecognized(selector, receiver);
}

bool Operators::ferloDidChange(const Value& receiver, const Value& argument)
{
    if (const auto proxied = proxiedOf(receiver))
        return valueDidChange(proxied->ferloBoundFileData(), proxied->ferloValueChangeKey(),
                              proxied->ferloProxiedValue());
    if (const auto size = receiver.as<ComVantorel_FerloFileSizeProxy>())
        return size->ferloDidChange(argument);
    if (const auto wrapper = receiver.as<ComVantorel_FerloValueWrapper>())
        return valueDidChange(wrapper->fileData(), wrapper->key(), wrapper->plainValue());
    unrecognized(QStringLiteral("ferloDidChange:"), receiver);
}

bool Operators::matchesRecurrence(const Value& receiver, const Value& argument)
{
    return recurrenceTest(QStringLiteral("matchesRecurrence:"), receiver, argument,
                          &ComVantorel_FerloRecurrenceMatching::dateMatchesRecurrence,
                          &ComVantorel_FerloCurrentDateProxy::matchesRecurrence);
}

bool Operators::isBeforeRecurrence(const Value& receiver, const Value& argument)
{
    return recurrenceTest(QStringLiteral("isBeforeRecurrence:"), receiver, argument,
                          &ComVantorel_FerloRecurrenceMatching::dateIsBeforeRecurrence,
                          &ComVantorel_FerloCurrentDateProxy::isBeforeRecurrence);
}

bool Operators::isAfterRecurrence(const Value& receiver, const Value& argument)
{
    return recurrenceTest(QStringLiteral("isAfterRecurrence:"), receiver, argument,
                          &ComVantorel_FerloRecurrenceMatching::dateIsAfterRecurrence,
                          &ComVantorel_FerloCurrentDateProxy::isAfterRecurrence);
}

bool Operators::isType(const Value& receiver, const Value& argument)
{
    if (const auto types = receiver.as<ComVantorel_FerloFileContentTypeProxy>())
        return types->isType(argument);
    unrecognized(QStringLiteral("isType:"), receiver);
}

bool Operators::containsText(const Value& receiver, const Value& argument)
{
    if (const auto text = receiver.as<ComVantorel_FerloTextContentProxy>())
        return text->containsText(argument);
    unrecognized(QStringLiteral("containsText:"), receiver);
}

bool Operators::containsPattern(const Value& receiver, const Value& argument)
{
    if (const auto text = receiver.as<ComVantorel_FerloTextContentProxy>())
        return text->containsPattern(argument);
    unrecognized(QStringLiteral("containsPattern:"), receiver);
}

bool Operators::passesShellScript(const Value& receiver, const Value& argument)
{
    return fileReceiver(QStringLiteral("passesShellScript:"), receiver)->passesShellScript(argument);
}

bool Operators::passesAppleScript(const Value& receiver, const Value& argument)
{
    return fileReceiver(QStringLiteral("passesAppleScript:"), receiver)->passesAppleScript(argument);
}

bool Operators::passesJavaScript(const Value& receiver, const Value& argument)
{
    return fileReceiver(QStringLiteral("passesJavaScript:"), receiver)->passesJavaScript(argument);
}
