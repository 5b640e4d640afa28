/*
 * Walks a value depth first and turns it into calls on a sink, stopping at the first thing the
 * format cannot hold. value() chooses by type: scalars are written at once, while array() and
 * dictionary() come back to it for their elements, one level deeper. Texts and keys go through
 * string(), which has their characters checked. path_ follows the walk so that refuse() can name
 * the place, and each false travels straight up to walk(). A failed walk leaves path_ and the
 * error as they are, so a walker that refused a value is not used again.
 */
#include "platform/core/PropertyListWalker.h"

#include "platform/core/PropertyListMarkers.h"
#include "platform/core/PropertyListXmlWriter.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace platform {

namespace {

constexpr long long writeRefused = 1;

// Characters XML 1.0 cannot carry in any spelling.
bool isXmlCharacter(char16_t c)
{
    // Surrogates pass here; the caller has dealt with them before it asks.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// The first character of `s` the format cannot keep, or -1 when there is
// none: U+0000 (other readers cut strings there), a lone surrogate (it has
// no UTF-8 or valid UTF-16 form) and, in XML, most control characters.
int unwritableCharacter(const QString& s, PropertyListFormat format)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* end = c + s.size();
    const bool xml = format == PropertyListFormat::Xml;
    // Nearly every string is plain text throughout: four units at a time
    // with no branch per unit until one might not be.
    const auto plain = [](char16_t u) { return unsigned(u >= 0x20 && u < 0xD800); };
    // The single & joins the four answers without branching. Stopping here does not mean a bad
    // character: a tab or U+E000 stops it too, and the loop below then judges the rest unit by
    // unit.
    while (end - c >= 4 && plain(c[0]) & plain(c[1]) & plain(c[2]) & plain(c[3]))
        c += 4;
    for (; c < end; ++c) {
        if (*c >= 0x20 && *c < 0xD800)
            continue;
        // A proper pair is one character: its low half is skipped here, or the next round would
        // take it for a lone surrogate.
        if (QChar::isHighSurrogate(*c) && c + 1 < end && QChar::isLowSurrogate(c[1])) {
            ++c;
            continue;
        }
        if (*c == 0 || QChar::isSurrogate(*c) || (xml && !isXmlCharacter(*c)))
            return *c;
    }
    return -1;
}

QString characterName(int c)
{
    // At least four digits: 1 gives U+0001, 0xfffe gives U+FFFE.
    return QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool PropertyListWalker::walk(const Value& root)
{
    // The sink's type is asked once per walk, not per element. Level 0 is outside any container,
    // so a root container gets level 1.
    if (auto* xml = dynamic_cast<PropertyListXmlWriter*>(&sink_))
        return value(*xml, root, 0);
    return value(sink_, root, 0);
}

bool PropertyListWalker::refuse(const QString& what)
{
    if (error.isSet())
        return false;
    QStringList steps;
    // A step without a key is an array's: the second element of the array under "files" is named
    // files/1. The key pointers are read now, before the walk unwinds and leaves the dictionaries
    // they point into.
    for (const Step& step : path_)
        steps.append(step.key ? *step.key : QString::number(step.index));
    const QString where = steps.isEmpty() ? QStringLiteral("the root") : steps.join(u'/');
    error = Error{QStringLiteral("PropertyList"), writeRefused,
                  QStringLiteral("A property list cannot hold %1 (at %2)").arg(what, where)};
    return false;
}

template <class Out>
bool PropertyListWalker::value(Out& sink, const Value& value, int level)
{
    switch (value.type()) {
    case Value::Type::Null: return refuse(QStringLiteral("a null value"));
    case Value::Type::Object: {
        Value replacement;
        if (value.toObject()->replacementValueForCoder(&replacement)) {
            // The replacement dies when this case returns, so string() must tell the sink not to
            // keep its texts. A count, not a flag, because a replacement may hold objects with
            // replacements of their own. It is walked at the object's own level.
            ++replacing_;
            const bool walked = this->value(sink, replacement, level);
            --replacing_;
            return walked;
        }
        return refuse(QStringLiteral("an object of class %1").arg(value.toObject()->className()));
    }
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::String:
    // scalar() has an answer for each of these types, so the optional is never empty here; a type
    // added to this list must be added there too.
    case Value::Type::Date: return *scalar(sink, value);
    case Value::Type::Data: sink.data(value.toData()); return true;
    case Value::Type::Uid: {
        const std::uint64_t uid = value.toUid().index;
        if (uid > static_cast<std::uint64_t>(plistmarkers::maxUid))
            return refuse(QStringLiteral("a UID beyond 32 bits"));
        if (format_ == PropertyListFormat::Binary) {
            sink.uid(static_cast<quint32>(uid));
            return true;
        }
        // Written straight to the sink, because dictionary() refuses exactly this shape. It adds
        // no level either.
        sink.beginDictionary(1);
        string(sink, plistmarkers::uidKey(), true);
        sink.integer(static_cast<qint64>(uid));
        sink.endDictionary();
        return true;
    }
    case Value::Type::Array: return array(sink, value.toArray(), level + 1);
    case Value::Type::Dictionary: return dictionary(sink, value.toDictionary(), level + 1);
    }
    return refuse(QStringLiteral("an unknown value"));
}

template <class Out>
std::optional<bool> PropertyListWalker::scalar(Out& sink, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool: sink.boolean(value.toBool()); return true;
    case Value::Type::Integer: sink.integer(value.toInteger()); return true;
    case Value::Type::Real: sink.real(value.toReal()); return true;
    case Value::Type::String:
        if constexpr (std::is_same_v<Out, PropertyListXmlWriter>)
            return string(sink, value.textView(), false);
        else
            return string(sink, value.toString(), false);
    case Value::Type::Date: return date(sink, value.toDate());
    default: return std::nullopt;
    }
}

template <class Out, class Text>
bool PropertyListWalker::string(Out& sink, const Text& string, bool isKey)
{
    // A negative answer other than notChecked means the text is already written. The refused
    // character may be U+0000, which is 0, so tests on it must be for below zero, not for nonzero.
    int bad = sink.checkedText(QStringView(string), isKey, replacing_ == 0);
    // This scan is left out for the XML writer, so there every negative answer counts as written.
    if constexpr (!std::is_same_v<Out, PropertyListXmlWriter>) {
        if (bad == PropertyListWalker::Sink::notChecked) {
            bad = unwritableCharacter(string, format_);
            if (bad < 0) {
                if (isKey)
                    sink.key(string);
                else
                    sink.string(string);
            }
        }
    }
    return bad < 0 || refuseCharacter(bad, isKey);
}

bool PropertyListWalker::refuseCharacter(int character, bool isKey)
{
    return refuse(QStringLiteral("the character %1 in a %2").arg(characterName(character),
                                                                  isKey ? QStringLiteral("key") : QStringLiteral("string")));
}

// Native only where whole int32 seconds hold the date exactly.
template <class Out>
bool PropertyListWalker::date(Out& sink, Date date)
{
    const double seconds = date.timeIntervalSinceReferenceDate();
    // NaN and 0.5 fail the first test; an infinity equals its own trunc and is stopped by the
    // range, which also keeps the cast below defined.
    if (std::trunc(seconds) == seconds && seconds >= std::numeric_limits<qint32>::min()
        && seconds <= std::numeric_limits<qint32>::max()) {
        sink.date(static_cast<qint32>(seconds));
        return true;
    }
    sink.beginDictionary(1);
    // Through string(), as every key, so that a sink may spell it once.
    string(sink, plistmarkers::dateKey(), true);
    sink.real(seconds);
    sink.endDictionary();
    return true;
}

template <class Out>
bool PropertyListWalker::array(Out& sink, const Array& array, int level)
{
    if (level > PropertyList::maxDepth)
        return refuse(QStringLiteral("values ") + plistmarkers::tooDeep());
    sink.beginArray(array.count());
    // Left without a key, so that refuse() prints the index.
    path_.push_back(Step{});
    for (const Value& element : array) {
        if (!value(sink, element, level))
            return false;
        // back() is this array's step again, since a nested container that succeeds has removed
        // its own. It is looked up anew because nested steps may have moved the vector's storage.
        ++path_.back().index;
    }
    path_.pop_back();
    sink.endArray();
    return true;
}

template <class Out>
bool PropertyListWalker::dictionary(Out& sink, const Dictionary& dictionary, int level)
{
    if (level > PropertyList::maxDepth)
        return refuse(QStringLiteral("values ") + plistmarkers::tooDeep());
    const std::vector<Dictionary::Entry>& entries = dictionary.entries();
    // In XML {"CF$UID": 5} is refused, but {"CF$UID": -1} is not, as it would not read back as a
    // UID. A binary list takes both.
    if (entries.size() == 1
        && (plistmarkers::isDateMarkerEntry(entries.front())
            || (format_ == PropertyListFormat::Xml && plistmarkers::isUidMarkerEntry(entries.front()))))
        return refuse(QStringLiteral("a dictionary shaped like its own date or UID marker"));
    sink.beginDictionary(static_cast<qsizetype>(entries.size()));
    // One step for the dictionary, pointed at each key in turn.
    const std::size_t step = path_.size();
    path_.emplace_back();
    for (const auto& [key, element] : entries) {
        // Set before the key is written, so that a refused key is itself named in the path.
        path_[step].key = &key;
        if (!string(sink, key, true))
            return false;
        // The scalars of records written here, without a call of value() each.
        const std::optional<bool> written = scalar(sink, element);
        // No answer means not a scalar, and value() takes over; an answer of false means the
        // scalar was refused.
        if (written ? !*written : !value(sink, element, level))
            return false;
    }
    path_.pop_back();
    sink.endDictionary();
    return true;
}

} // namespace platform
