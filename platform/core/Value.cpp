#include "platform/core/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace platform {

namespace {

const Value& nullValue()
{
    static const Value null;
    return null;
}

bool isPlainWord(const QString& s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
               || c == u'.' || c == u'$' || c == u'/' || c == u':' || c == u'-';
    });
}

QString quoted(const QString& s)
{
    if (isPlainWord(s))
        return s;
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + u'"';
}

QString describe(const Value& v, bool nested);

QString describeArray(const Array& a)
{
    QString out = QStringLiteral("(");
    bool first = true;
    for (const Value& v : a) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += describe(v, true);
    }
    return out + u')';
}

QString describeDictionary(const Dictionary& d)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const QString& key : d.sortedKeys()) {
        if (!first)
            out += u' ';
        first = false;
        out += quoted(key) + QStringLiteral(" = ") + describe(d.value(key), true) + u';';
    }
    return out + u'}';
}

QString describeData(const QByteArray& data)
{
    QString out = QStringLiteral("<");
    const QByteArray hex = data.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i)
            out += u' ';
        out += QString::fromLatin1(hex.mid(i, 8));
    }
    return out + u'>';
}

QString describe(const Value& v, bool nested)
{
    switch (v.type()) {
    case Value::Type::Null: return QStringLiteral("<null>");
    case Value::Type::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Value::Type::Integer: return QString::number(v.toInteger());
    case Value::Type::Real: return formatReal(v.toReal());
    case Value::Type::String: return nested ? quoted(v.toString()) : v.toString();
    case Value::Type::Date: return v.toDate().description();
    case Value::Type::Data: return describeData(v.toData());
    case Value::Type::Uid: return QStringLiteral("{uid = %1}").arg(v.toUid().index);
    case Value::Type::Array: return describeArray(v.toArray());
    case Value::Type::Dictionary: return describeDictionary(v.toDictionary());
    case Value::Type::Object: return v.toObject()->description();
    }
    return QString();
}

// Numbers that compare equal must hash equal across integer, real and bool.
std::size_t hashNumber(double d, qint64 i, bool integral)
{
    if (integral)
        return std::hash<qint64>{}(i);
    return std::hash<double>{}(d);
}

} // namespace

QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// ---------------------------------------------------------------- Array

Array::Array() : d_(std::make_shared<std::vector<Value>>()) {}

Array::Array(std::initializer_list<Value> values) : d_(std::make_shared<std::vector<Value>>(values)) {}

Array::Array(std::vector<Value> values) : d_(std::make_shared<std::vector<Value>>(std::move(values))) {}

qsizetype Array::count() const { return static_cast<qsizetype>(d_->size()); }

const Value& Array::at(qsizetype index) const
{
    if (index < 0 || index >= count())
        return nullValue();
    return (*d_)[static_cast<std::size_t>(index)];
}

void Array::append(Value value) { d_->push_back(std::move(value)); }

void Array::insert(qsizetype index, Value value)
{
    index = std::clamp<qsizetype>(index, 0, count());
    d_->insert(d_->begin() + index, std::move(value));
}

void Array::replace(qsizetype index, Value value)
{
    if (index >= 0 && index < count())
        (*d_)[static_cast<std::size_t>(index)] = std::move(value);
}

void Array::removeAt(qsizetype index)
{
    if (index >= 0 && index < count())
        d_->erase(d_->begin() + index);
}

void Array::clear() { d_->clear(); }

qsizetype Array::indexOf(const Value& value) const
{
    for (qsizetype i = 0; i < count(); ++i)
        if (at(i).isEqual(value))
            return i;
    return -1;
}

const std::vector<Value>& Array::values() const { return *d_; }
std::vector<Value>::const_iterator Array::begin() const { return d_->cbegin(); }
std::vector<Value>::const_iterator Array::end() const { return d_->cend(); }

Array Array::copy() const { return Array(*d_); }

Array Array::deepCopy() const
{
    std::vector<Value> values;
    values.reserve(d_->size());
    for (const Value& v : *d_)
        values.push_back(v.deepCopy());
    return Array(std::move(values));
}

bool Array::isEqual(const Array& other) const
{
    if (d_ == other.d_)
        return true;
    if (count() != other.count())
        return false;
    for (qsizetype i = 0; i < count(); ++i)
        if (!at(i).isEqual(other.at(i)))
            return false;
    return true;
}

// ---------------------------------------------------------------- Dictionary

// Small dictionaries (most records) are searched by a linear scan, which is
// faster than hashing at their size and costs no memory; an index is built
// when a dictionary grows past indexThreshold keys. It is built by the
// change that crosses the threshold, never by a lookup, so that reading a
// dictionary from several threads stays free of writes. Interned keys
// (shared QString data) compare by pointer.
struct Dictionary::Storage {
    static constexpr std::size_t indexThreshold = 16;

    std::vector<Entry> entries;
    std::unique_ptr<QHash<QString, std::size_t>> index;

    Storage() = default;
    Storage(const Storage& other) : entries(other.entries) { updateIndex(); }
    Storage& operator=(const Storage&) = delete;

    std::size_t find(const QString& key) const
    {
        if (index) {
            const auto it = index->constFind(key);
            return it == index->cend() ? npos : *it;
        }
        const QChar* data = key.constData();
        const qsizetype size = key.size();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const QString& candidate = entries[i].first;
            if (candidate.size() == size && (candidate.constData() == data || candidate == key))
                return i;
        }
        return npos;
    }

    void append(const QString& key, Value value)
    {
        // Grow by small steps while small, so that a record of ten keys
        // does not carry room for sixteen, nor one of two keys room for four:
        // a file database holds one small dictionary per file, twice.
        if (entries.size() == entries.capacity()) {
            const std::size_t room = entries.capacity();
            entries.reserve(room < 4 ? room + 1 : room < 16 ? room + 2 : room * 3 / 2);
        }
        entries.emplace_back(key, std::move(value));
        if (index)
            index->insert(key, entries.size() - 1);
        else
            updateIndex();
    }

    // An index exactly when above the threshold, rebuilt from the entries.
    void updateIndex()
    {
        if (entries.size() <= indexThreshold) {
            index.reset();
            return;
        }
        index = std::make_unique<QHash<QString, std::size_t>>();
        index->reserve(static_cast<qsizetype>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            index->insert(entries[i].first, i);
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

Dictionary::Dictionary() : d_(std::make_shared<Storage>()) {}

Dictionary::Dictionary(std::initializer_list<Entry> entries) : Dictionary()
{
    reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry& e : entries)
        setValue(e.first, e.second);
}

qsizetype Dictionary::count() const { return static_cast<qsizetype>(d_->entries.size()); }

bool Dictionary::contains(const QString& key) const { return d_->find(key) != Storage::npos; }

const Value& Dictionary::value(const QString& key) const
{
    const std::size_t at = d_->find(key);
    return at == Storage::npos ? nullValue() : d_->entries[at].second;
}

void Dictionary::setValue(const QString& key, Value value)
{
    const std::size_t at = d_->find(key);
    if (at != Storage::npos)
        d_->entries[at].second = std::move(value);
    else
        d_->append(key, std::move(value));
}

void Dictionary::reserve(qsizetype count)
{
    if (count > 0)
        d_->entries.reserve(static_cast<std::size_t>(count));
}

void Dictionary::remove(const QString& key)
{
    const std::size_t at = d_->find(key);
    if (at == Storage::npos)
        return;
    d_->entries.erase(d_->entries.begin() + static_cast<std::ptrdiff_t>(at));
    d_->updateIndex();
}

void Dictionary::clear()
{
    d_->entries.clear();
    d_->index.reset();
}

std::vector<QString> Dictionary::keys() const
{
    std::vector<QString> keys;
    keys.reserve(d_->entries.size());
    for (const Entry& e : d_->entries)
        keys.push_back(e.first);
    return keys;
}

std::vector<QString> Dictionary::sortedKeys() const
{
    std::vector<QString> keys = this->keys();
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return keys;
}

const std::vector<Dictionary::Entry>& Dictionary::entries() const { return d_->entries; }
std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return d_->entries.cbegin(); }
std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return d_->entries.cend(); }

Dictionary Dictionary::copy() const
{
    Dictionary result;
    result.d_ = std::make_shared<Storage>(*d_);
    return result;
}

Dictionary Dictionary::deepCopy() const
{
    Dictionary result;
    result.reserve(count());
    for (const Entry& e : d_->entries)
        result.setValue(e.first, e.second.deepCopy());
    return result;
}

bool Dictionary::isEqual(const Dictionary& other) const
{
    if (d_ == other.d_)
        return true;
    if (count() != other.count())
        return false;
    for (const Entry& e : d_->entries) {
        const std::size_t at = other.d_->find(e.first);
        if (at == Storage::npos || !e.second.isEqual(other.d_->entries[at].second))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- Value

bool Value::toBool(bool fallback) const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<qint64>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    default: return fallback;
    }
}

qint64 Value::toInteger(qint64 fallback) const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<qint64>(v_);
    case Type::Real: {
        const double d = std::get<double>(v_);
        if (std::isnan(d))
            return 0;
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    default: return fallback;
    }
}

double Value::toReal(double fallback) const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Integer: return static_cast<double>(std::get<qint64>(v_));
    case Type::Real: return std::get<double>(v_);
    default: return fallback;
    }
}

QString Value::toString(const QString& fallback) const
{
    return isString() ? std::get<QString>(v_) : fallback;
}

platform::Date Value::toDate(platform::Date fallback) const
{
    return isDate() ? std::get<platform::Date>(v_) : fallback;
}

QByteArray Value::toData(const QByteArray& fallback) const
{
    return isData() ? std::get<QByteArray>(v_) : fallback;
}

platform::Uid Value::toUid() const { return isUid() ? std::get<platform::Uid>(v_) : platform::Uid{}; }

platform::Array Value::toArray() const { return isArray() ? std::get<platform::Array>(v_) : platform::Array(); }

platform::Dictionary Value::toDictionary() const
{
    return isDictionary() ? std::get<platform::Dictionary>(v_) : platform::Dictionary();
}

ObjectPtr Value::toObject() const { return isObject() ? std::get<ObjectPtr>(v_) : ObjectPtr(); }

bool Value::isEqual(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        if (isReal() || other.isReal())
            return toReal() == other.toReal();
        return toInteger() == other.toInteger();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::String: return std::get<QString>(v_) == std::get<QString>(other.v_);
    case Type::Date: return std::get<platform::Date>(v_) == std::get<platform::Date>(other.v_);
    case Type::Data: return std::get<QByteArray>(v_) == std::get<QByteArray>(other.v_);
    case Type::Uid: return std::get<platform::Uid>(v_) == std::get<platform::Uid>(other.v_);
    case Type::Array: return std::get<platform::Array>(v_).isEqual(std::get<platform::Array>(other.v_));
    case Type::Dictionary:
        return std::get<platform::Dictionary>(v_).isEqual(std::get<platform::Dictionary>(other.v_));
    case Type::Object: {
        const ObjectPtr& a = std::get<ObjectPtr>(v_);
        const ObjectPtr& b = std::get<ObjectPtr>(other.v_);
        return a == b || a->isEqual(*b);
    }
    default: return false;
    }
}

std::size_t Value::hash() const
{
    switch (type()) {
    case Type::Null: return 0;
    case Type::Bool:
    case Type::Integer: return hashNumber(0, toInteger(), true);
    case Type::Real: {
        const double d = toReal();
        const bool integral = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18;
        return hashNumber(d, integral ? static_cast<qint64>(d) : 0, integral);
    }
    case Type::String: return qHash(std::get<QString>(v_));
    case Type::Date: return std::hash<double>{}(toDate().timeIntervalSinceReferenceDate());
    case Type::Data: return qHash(std::get<QByteArray>(v_));
    case Type::Uid: return std::hash<std::uint64_t>{}(toUid().index);
    case Type::Array: return static_cast<std::size_t>(toArray().count()) * 31u + 7u;
    case Type::Dictionary: return static_cast<std::size_t>(toDictionary().count()) * 37u + 11u;
    case Type::Object: return toObject()->hash();
    }
    return 0;
}

QString Value::description() const { return describe(*this, false); }

Value Value::copy() const
{
    switch (type()) {
    case Type::Array: return toArray().copy();
    case Type::Dictionary: return toDictionary().copy();
    case Type::Object: return toObject()->copy();
    default: return *this;
    }
}

Value Value::deepCopy() const
{
    switch (type()) {
    case Type::Array: return toArray().deepCopy();
    case Type::Dictionary: return toDictionary().deepCopy();
    case Type::Object: return toObject()->deepCopy();
    default: return *this;
    }
}

} // namespace platform
