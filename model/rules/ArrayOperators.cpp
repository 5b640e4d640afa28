#include "model/rules/ArrayOperators.h"

#include "model/files/ValueWrapper.h"
#include "model/rules/StringOperators.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/Predicate.h"

using platform::Array;
using platform::Value;

namespace {

Value plain(const Value& value)
{
    return ComVantorel_FerloValueWrapper::unwrapped(value);
}

} // namespace

bool ComVantorel_FerloArrayOperators::ferloContainsObjects(const Array& array, const Value& argument)
{
    const Value wanted = plain(argument);
    if (!wanted.isArray())
        throw platform::FerloException(platform::Predicate::invalidArgumentException,
                                       QStringLiteral("ferloContainsObjects: needs a list, not %1.")
                                           .arg(wanted.description()));
    for (const Value& element : wanted.toArray()) {
        const Value needle = plain(element);
        bool found = false;
        for (const Value& own : array) {
            if (plain(own).isEqual(needle)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

bool ComVantorel_FerloArrayOperators::ferloContainsObjectThatContainsObject(const Array& array, const Value& argument)
{
    for (const Value& element : array) {
        const Value text = plain(element);
        if (text.isString() && ComVantorel_FerloStringOperators::ferloContainsObject(text.toString(), argument))
            return true;
    }
    return false;
}

bool ComVantorel_FerloArrayOperators::ferloContainsObjectThatContainsDomain(const Array& array, const Value& argument)
{
    const Value domain = plain(argument);
    const QString text = domain.isString() ? domain.toString() : domain.description();
    for (const Value& element : array) {
        const Value own = plain(element);
        if (own.isString() && ComVantorel_FerloStringOperators::ferloContainsDomain(own.toString(), text))
            return true;
    }
    return false;
}

bool ComVantorel_FerloArrayOperators::ferloContainsObjectThatMatchesPattern(const Array& array, const Value& pattern)
{
    for (const Value& element : array) {
        const Value own = plain(element);
        if (own.isString() && ComVantorel_FerloStringOperators::ferloMatchesPattern(own.toString(), pattern))
            return true;
    }
    return false;
}
