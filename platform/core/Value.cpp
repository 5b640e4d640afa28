/*
 * Implements a two-word tagged value and the array and dictionary it can hold. A Value's head_
 * carries the type and, for text and data, the length and a raw flag; payload_ holds a number or a
 * pointer to something reference-counted. Containers are handles on a counted Storage: storing one
 * in a Value moves the handle's reference into payload_, and toArray() or toDictionary() makes a
 * new handle on the same Storage. retain() and release() keep those counts, and must treat each
 * type as its constructor did. Printing, comparing and hashing recurse or dispatch on the type.
 */
#include "platform/core/Value.h"

#include "platform/core/DictionaryKeyIndex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace platform {

namespace {

// What lookups of absent keys answer, asked for on most reads of a record:
// made before any code runs, so that answering it checks no guard.
constinit const Value null;

// One static value, so that at() and value() can answer by reference even when nothing is found.
const Value& nullValue() { return null; }

bool isPlainWord(const QString& s)
{
    // An empty string counts as not plain, so it prints as a pair of quotes instead of vanishing
    // from the text.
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
        // A quote or backslash gets a backslash before it, so a"b prints as "a\"b". A newline
        // becomes the two characters \n; other control characters pass through unchanged.
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + u'"';
}

// Declared ahead because the array and dictionary printers call back into it for their elements.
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
    // Sorted, so that equal dictionaries filled in a different order list their keys alike.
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
    // Eight hex digits are four bytes: the six bytes 01 to 06 print as <01020304 0506>.
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i)
            out += u' ';
        out += QString::fromLatin1(hex.mid(i, 8));
    }
    return out + u'>';
}

// `nested` is true inside a container, where strings are quoted to keep them apart from the
// punctuation; a string described on its own comes out unchanged.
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
    // to_chars writes no terminator, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// ---------------------------------------------------------------- Array

struct Array::Storage : QSharedData {
    std::vector<Value> values;
};

Array::Array() : d_(new Storage) {}

Array::Array(std::initializer_list<Value> values) : d_(new Storage)
{
    d_->values = values;
}

Array::Array(std::vector<Value> values) : d_(new Storage)
{
    d_->values = std::move(values);
}

// Adds a reference of its own to `shared`, so the Value that toArray() reads from keeps the one it
// holds.
Array::Array(Storage* shared) : d_(shared) {}
Array::Array(const Array& other) = default;
Array::Array(Array&& other) noexcept = default;
Array& Array::operator=(const Array& other) = default;
Array& Array::operator=(Array&& other) noexcept = default;
Array::~Array() = default;

qsizetype Array::count() const { return static_cast<qsizetype>(d_->values.size()); }

// Any index out of range answers the null value, so a caller can't tell it from a stored null
// without count(). The reference into the storage lasts until the array changes.
const Value& Array::at(qsizetype index) const
{
    if (index < 0 || index >= count())
        return nullValue();
    return d_->values[static_cast<std::size_t>(index)];
}

void Array::append(Value value) { d_->values.push_back(std::move(value)); }

void Array::insert(qsizetype index, Value value)
{
    // Out-of-range positions are pulled to the nearest end: in an array of 4, -3 inserts at the
    // front and 99 appends.
    index = std::clamp<qsizetype>(index, 0, count());
    d_->values.insert(d_->values.begin() + index, std::move(value));
}

// An index out of range is ignored, count() included: replacing does not append.
void Array::replace(qsizetype index, Value value)
{
    if (index >= 0 && index < count())
        d_->values[static_cast<std::size_t>(index)] = std::move(value);
}

void Array::removeAt(qsizetype index)
{
    if (index >= 0 && index < count())
        d_->values.erase(d_->values.begin() + index);
}

void Array::clear() { d_->values.clear(); }

// Matches by isEqual(), so looking for the integer 2 also finds the real 2.0. Answers the first
// match, or -1.
qsizetype Array::indexOf(const Value& value) const
{
    for (qsizetype i = 0; i < count(); ++i)
        if (at(i).isEqual(value))
            return i;
    return -1;
}

const std::vector<Value>& Array::values() const { return d_->values; }
std::vector<Value>::const_iterator Array::begin() const { return d_->values.cbegin(); }
std::vector<Value>::const_iterator Array::end() const { return d_->values.cend(); }

// Copies the list of values into a new Storage without asking the elements for copies of their
// own, unlike deepCopy().
Array Array::copy() const { return Array(d_->values); }

Array Array::deepCopy() const
{
    std::vector<Value> values;
    values.reserve(d_->values.size());
    for (const Value& v : d_->values)
        values.push_back(v.deepCopy());
    return Array(std::move(values));
}

bool Array::isEqual(const Array& other) const
{
    // The same storage is equal without looking at its elements, even if it holds a NaN, which
    // does not equal itself.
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
// (shared QString data) compare by pointer (DictionaryKeyIndex::sameKey).
struct Dictionary::Storage : QSharedData {
    // The 17th key brings the index; a removal that leaves 16 takes it away again.
    static constexpr std::size_t indexThreshold = 16;

    // Beside the reference count, in room its alignment leaves anyway.
    bool marked = false;
    // In order of insertion. The index speaks in positions of this vector, so whatever moves
    // entries must also update or drop the index.
    std::vector<Entry> entries;
    std::unique_ptr<DictionaryKeyIndex> index;

    Storage() = default;
    // The copy builds its own index from the copied entries, starts with a reference count of
    // zero, and is unmarked whatever `other` was.
    Storage(const Storage& other) : QSharedData(), entries(other.entries) { updateIndex(); }
    Storage& operator=(const Storage&) = delete;

    // Answers the position of the key, or npos. The scan meets the first of equal keys, which
    // hasRepeatedKeys() relies on.
    std::size_t find(const QString& key) const
    {
        if (index)
            return index->find(entries, key);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (DictionaryKeyIndex::sameKey(entries[i].first, key))
                return i;
        }
        return npos;
    }

    // The caller has already made sure that `key` is absent; a second entry with the same key
    // would be stored but not found by the scan.
    void append(const QString& key, Value value)
    {
        // Must come before emplace_back(), which would otherwise grow a full vector by the
        // library's own, larger steps.
        makeRoom();
        entries.emplace_back(key, std::move(value));
        if (index)
            index->appended(entries);
        else
            updateIndex();
    }

    // The position of `key`, appended with a null value when absent: a
    // large dictionary hashes the key once for both.
    std::size_t findOrAppend(const QString& key)
    {
        if (!index) {
            const std::size_t at = find(key);
            if (at != npos)
                return at;
            append(key, Value());
            return entries.size() - 1;
        }
        // The probe remembers what the search learned about the key, so that appendedAt() can
        // enter it without searching again. Nothing else may change the index between the two
        // calls.
        const DictionaryKeyIndex::Probe probe = index->probe(entries, key);
        if (probe.position != npos)
            return probe.position;
        makeRoom();
        entries.emplace_back(key, Value());
        index->appendedAt(entries, probe);
        return entries.size() - 1;
    }

    // Grow by small steps while small, so that a record of ten keys does
    // not carry room for sixteen, nor one of two keys room for four: a file
    // database holds one small dictionary per file, twice. A record the walk
    // makes ends with five or six keys, so up to eight each key gets just
    // its own room.
    void makeRoom()
    {
        if (entries.size() == entries.capacity()) {
            const std::size_t room = entries.capacity();
            // Asks for 1, 2 and so on up to 8, then 10, 12, 14 and 16, then 24, 36, 54. Growing by
            // half once large keeps the cost of repeated appends from rising with the square of
            // the size.
            entries.reserve(room < 8 ? room + 1 : room < 16 ? room + 2 : room * 3 / 2);
        }
    }

    // Whether a key stands twice: a lookup finds the first of equal keys.
    bool hasRepeatedKeys() const
    {
        // For the keys a, b, a the search for the last one answers 0 rather than 2, which shows
        // the repeat. Without an index this compares pairs of keys, which is affordable for at
        // most 16.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (find(entries[i].first) != i)
                return true;
        return false;
    }

    // An index exactly when above the threshold, rebuilt from the entries;
    // answers whether a key stands twice among large ones (false for small).
    bool updateIndex()
    {
        // Safe to call after any change of the entries: small dictionaries lose a leftover index,
        // large ones get a fresh one.
        if (entries.size() <= indexThreshold) {
            index.reset();
            return false;
        }
        if (!index)
            index = std::make_unique<DictionaryKeyIndex>();
        return index->rebuild(entries);
    }

    static constexpr std::size_t npos = DictionaryKeyIndex::npos;
};

Dictionary::Dictionary() : d_(new Storage)
{
    // The mark must not make each of a database's many small dictionaries larger.
    static_assert(sizeof(Storage)
                  <= 2 * sizeof(void*) + sizeof(std::vector<Entry>) + sizeof(std::unique_ptr<DictionaryKeyIndex>));
}
// Takes a further reference to `shared`, as the array's constructor does.
Dictionary::Dictionary(Storage* shared) : d_(shared) {}
Dictionary::Dictionary(const Dictionary& other) = default;
Dictionary::Dictionary(Dictionary&& other) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary& other) = default;
Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;
Dictionary::~Dictionary() = default;

Dictionary::Dictionary(std::initializer_list<Entry> entries) : Dictionary()
{
    reserve(static_cast<qsizetype>(entries.size()));
    // Goes through setValue(), so a key listed twice keeps its first place and its last value.
    for (const Entry& e : entries)
        setValue(e.first, e.second);
}

// Takes a finished list of entries over without copying it, provided no key repeats. Otherwise the
// entries are merged one by one, so that lookups and count() see each key once.
Dictionary Dictionary::adopting(std::vector<Entry>&& entries)
{
    Dictionary adopted;
    adopted.d_->entries = std::move(entries);
    // A large one learns of a repeated key as it is indexed.
    const bool repeated = adopted.d_->updateIndex();
    // updateIndex() answers false for a small dictionary without having checked it, so its answer
    // counts only when there is an index.
    if (adopted.d_->index ? !repeated : !adopted.d_->hasRepeatedKeys())
        return adopted;
    Dictionary merged;
    merged.reserve(adopted.count());
    // Later values replace earlier ones in place: a=1, b=2, a=3 becomes a=3, b=2.
    for (Entry& entry : adopted.d_->entries)
        merged.setValue(entry.first, std::move(entry.second));
    return merged;
}

qsizetype Dictionary::count() const { return static_cast<qsizetype>(d_->entries.size()); }

bool Dictionary::contains(const QString& key) const { return d_->find(key) != Storage::npos; }

// An absent key and a key holding null both answer a null value; contains() tells them apart. The
// reference lasts until the dictionary changes.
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

// A new key starts with a null value for the caller to fill. Use the reference before the next
// insertion or removal, which may move the entries.
Value& Dictionary::findOrInsert(const QString& key)
{
    return d_->entries[d_->findOrAppend(key)].second;
}

// Allocates in one go and so bypasses the small steps of makeRoom(), which take over again once
// this room is used up. Zero and negative counts do nothing.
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
    // Above the threshold after the removal, the index follows the entries
    // moving down; at or below it, it goes.
    if (d_->index && d_->entries.size() - 1 > Storage::indexThreshold)
        d_->index->erasing(d_->entries, at);
    else
        d_->index.reset();
    // Comes after erasing(), which is given the entries while the doomed one still stands at `at`.
    // The later ones then move down by one and keep their order.
    d_->entries.erase(d_->entries.begin() + static_cast<std::ptrdiff_t>(at));
}

// remove_if() closes the gaps in one pass and keeps the order of what stays. That can shift many
// positions, so the index is rebuilt as a whole; when nothing went, nothing moved and it still
// fits.
qsizetype Dictionary::removeIf(const std::function<bool(const Entry&)>& doomed)
{
    std::vector<Entry>& entries = d_->entries;
    const auto kept = std::remove_if(entries.begin(), entries.end(), doomed);
    const auto removed = static_cast<qsizetype>(entries.end() - kept);
    if (removed == 0)
        return 0;
    entries.erase(kept, entries.end());
    d_->updateIndex();
    return removed;
}

qsizetype Dictionary::removeKeys(const QSet<QString>& keys)
{
    if (keys.isEmpty())
        return 0;
    // One pass over the entries, where removing key by key would shift the tail each time.
    return removeIf([&](const Entry& entry) { return keys.contains(entry.first); });
}

void Dictionary::clear()
{
    // The entries go, but the mark stays as it was.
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
    // Compares UTF-16 units, not by the rules of a language, so "Z" comes before "a" and the order
    // is the same on any machine.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return keys;
}

const std::vector<Dictionary::Entry>& Dictionary::entries() const { return d_->entries; }
std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return d_->entries.cbegin(); }
std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return d_->entries.cend(); }

// The mark belongs to the storage, so a handle made by toDictionary() reads the mark of the
// dictionary the Value holds.
bool Dictionary::isMarked() const { return d_->marked; }
void Dictionary::setMarked(bool marked) { d_->marked = marked; }

Dictionary Dictionary::copy() const
{
    Dictionary result;
    // Replaces the empty storage that the default constructor made. Storage's copy constructor
    // leaves the mark behind.
    result.d_ = new Storage(*d_);
    return result;
}

Dictionary Dictionary::deepCopy() const
{
    Dictionary result;
    result.reserve(count());
    // Inserting in order keeps the sequence of keys and builds the index on the way past the
    // threshold. Like copy(), the result is unmarked.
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
    // Order does not matter. Since keys are unique and the counts agree, finding each key of one
    // side in the other is enough.
    for (const Entry& e : d_->entries) {
        const std::size_t at = other.d_->find(e.first);
        if (at == Storage::npos || !e.second.isEqual(other.d_->entries[at].second))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- Value

static_assert(sizeof(Value) == 16, "a Value is two words");

// Puts a reference count beside the object pointer, so that Values sharing an object need just one
// pointer in their payload.
struct Value::ObjectBox : QSharedData {
    explicit ObjectBox(ObjectPtr o) : object(std::move(o)) {}
    ObjectPtr object;
};

namespace {

// A string's or data's characters are kept as the buffer of the QString or
// QByteArray they came in, counted; the pointer to the characters follows
// from the buffer when they start it, which is how Qt allocates. Raw data
// (literals, fromRawData) is kept as its pointer, uncounted, as the QString
// keeps it. Characters that start further into their buffer (after a
// removal at the front) are copied once.
template <typename Char>
struct TextBuffer {
    using Pointer = QArrayDataPointer<Char>;
    using Data = QTypedArrayData<Char>;

    // Works out the address from the buffer alone, which is right only for characters with no free
    // space before them; take() arranges that before it gives a buffer to a Value.
    static Char* start(QArrayData* buffer) { return Data::dataStart(buffer, alignof(typename Data::AlignmentDummy)); }

    // Takes `text` over: answers whether the payload is raw, and sets it.
    template <typename Text>
    static bool take(Text&& text, const void** raw, QArrayData** buffer)
    {
        Pointer& pointer = text.data_ptr();
        // No buffer header means nobody counts these characters: the pointer is kept as it is, and
        // whoever provided them must keep them alive.
        if (!pointer.d_ptr()) {
            *raw = pointer.data();
            return true;
        }
        if (pointer.freeSpaceAtBegin() != 0)
            text = Text(text.constData(), text.size());
        // The reference moves into the payload.
        Pointer& owned = text.data_ptr();
        *buffer = owned.d_ptr();
        // Emptied by hand, so that the destructor of `text` does not drop the reference the
        // payload now owns.
        owned.d = nullptr;
        owned.ptr = nullptr;
        owned.size = 0;
        return false;
    }

    // A new reference to the characters.
    static Pointer share(bool raw, const void* rawData, QArrayData* buffer, qsizetype length)
    {
        if (raw)
            return Pointer(nullptr, static_cast<Char*>(const_cast<void*>(rawData)), length);
        // QArrayDataPointer takes over a reference and adds none, so the new one is counted first.
        // Without it, the returned text's destruction would release the Value's own.
        buffer->ref();
        return Pointer(static_cast<Data*>(buffer), start(buffer), length);
    }

    // Reads without touching the count, for comparing and hashing; the pointer is good while the
    // Value keeps its buffer.
    static const Char* characters(bool raw, const void* rawData, QArrayData* buffer)
    {
        return raw ? static_cast<const Char*>(rawData) : start(buffer);
    }

    static void release(QArrayData* buffer)
    {
        // deref() answers false when the last reference is gone.
        if (!buffer->deref())
            Data::deallocate(buffer);
    }
};

using StringBuffer = TextBuffer<char16_t>;
using DataBuffer = TextBuffer<char>;

// The counterpart of TextBuffer::release() for the payloads that count through QSharedData.
template <typename Storage>
void releaseShared(Storage* storage)
{
    if (!storage->ref.deref())
        delete storage;
}

} // namespace

// The length goes into head_ before take() empties `s`; the buffer pointer alone would not tell it
// later.
Value::Value(QString&& s) : head_(headOf(Type::String) | (std::uint64_t(s.size()) << lengthShift))
{
    if (StringBuffer::take(std::move(s), &payload_.raw, &payload_.buffer))
        head_ |= rawFlag;
}

Value::Value(const QByteArray& data) : head_(headOf(Type::Data) | (std::uint64_t(data.size()) << lengthShift))
{
    // take() empties what it is given, so it gets a temporary that shares the bytes, and the
    // caller's array is left alone.
    if (DataBuffer::take(QByteArray(data), &payload_.raw, &payload_.buffer))
        head_ |= rawFlag;
}

// take() hands over the reference that `a` holds without changing the count, and leaves `a`
// nothing to release.
Value::Value(platform::Array a) : head_(headOf(Type::Array)) { payload_.array = a.d_.take(); }

Value::Value(platform::Dictionary d) : head_(headOf(Type::Dictionary)) { payload_.dictionary = d.d_.take(); }

Value::Value(ObjectPtr o)
{
    // No box is made for a null pointer, so a Value of type Object has a real object behind it.
    // Describing, comparing and hashing rely on this and do not check.
    if (!o)
        return;
    head_ = headOf(Type::Object);
    payload_.object = new ObjectBox(std::move(o));
    // A new QSharedData counts zero, so the first reference is added by hand; release() deletes
    // the box when the count returns to zero.
    payload_.object->ref.ref();
}

// Adds one reference to whatever the payload points at. Raw text and data, numbers, dates and uids
// own nothing, so they need no count.
void Value::retain() const
{
    switch (type()) {
    case Type::String:
    case Type::Data:
        if (!(head_ & rawFlag))
            payload_.buffer->ref();
        break;
    case Type::Array: payload_.array->ref.ref(); break;
    case Type::Dictionary: payload_.dictionary->ref.ref(); break;
    case Type::Object: payload_.object->ref.ref(); break;
    default: break;
    }
}

void Value::release()
{
    switch (type()) {
    case Type::String:
        if (!(head_ & rawFlag))
            StringBuffer::release(payload_.buffer);
        break;
    case Type::Data:
        if (!(head_ & rawFlag))
            DataBuffer::release(payload_.buffer);
        break;
    case Type::Array: releaseShared(payload_.array); break;
    case Type::Dictionary: releaseShared(payload_.dictionary); break;
    case Type::Object: releaseShared(payload_.object); break;
    default: break;
    }
    // With the type cleared, the pointer just given up is no longer taken for a live one.
    head_ = 0;
}

bool Value::toBool(bool fallback) const
{
    switch (type()) {
    case Type::Bool: return payload_.boolean;
    case Type::Integer: return payload_.integer != 0;
    // NaN differs from zero and so counts as true.
    case Type::Real: return payload_.real != 0.0;
    // The fallback is for types that are not numbers: a string is not parsed, whatever it says.
    default: return fallback;
    }
}

qint64 Value::toInteger(qint64 fallback) const
{
    switch (type()) {
    case Type::Bool: return payload_.boolean ? 1 : 0;
    case Type::Integer: return payload_.integer;
    case Type::Real: {
        const double d = payload_.real;
        if (std::isnan(d))
            return 0;
        // The bound is 2^63 as a double, one past the largest qint64. Converting a value outside
        // the range is undefined, so such values stop at the limits.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        // Cuts toward zero: -2.7 gives -2.
        return static_cast<qint64>(d);
    }
    default: return fallback;
    }
}

double Value::toReal(double fallback) const
{
    switch (type()) {
    case Type::Bool: return payload_.boolean ? 1.0 : 0.0;
    // Above 2^53 not every integer has a double, so 2^53 + 1 comes out as 2^53.
    case Type::Integer: return static_cast<double>(payload_.integer);
    case Type::Real: return payload_.real;
    default: return fallback;
    }
}

QString Value::toString(const QString& fallback) const
{
    if (!isString())
        return fallback;
    // Shares the characters rather than copying them; the string stays valid after the Value is
    // gone, unless they are raw.
    return QString(StringBuffer::share(head_ & rawFlag, payload_.raw, payload_.buffer, length()));
}

// Costs no reference count, but the view must not outlive the characters the Value holds. Other
// types answer an empty view.
QStringView Value::textView() const
{
    if (!isString())
        return QStringView();
    return QStringView(StringBuffer::characters(head_ & rawFlag, payload_.raw, payload_.buffer), length());
}

platform::Date Value::toDate(platform::Date fallback) const
{
    // A date keeps its seconds in the same field as a real, but under its own type, so toReal()
    // answers the fallback for it.
    return isDate() ? platform::Date(payload_.real) : fallback;
}

QByteArray Value::toData(const QByteArray& fallback) const
{
    if (!isData())
        return fallback;
    return QByteArray(DataBuffer::share(head_ & rawFlag, payload_.raw, payload_.buffer, length()));
}

platform::Uid Value::toUid() const { return isUid() ? platform::Uid{payload_.uid} : platform::Uid{}; }

platform::Array Value::toArray() const
{
    // The handle shares the Value's storage. For any other type it is a new empty array, and what
    // is added to that does not reach the Value.
    return isArray() ? platform::Array(payload_.array) : platform::Array();
}

platform::Dictionary Value::toDictionary() const
{
    return isDictionary() ? platform::Dictionary(payload_.dictionary) : platform::Dictionary();
}

ObjectPtr Value::toObject() const { return isObject() ? payload_.object->object : ObjectPtr(); }

bool Value::isEqual(const Value& other) const
{
    // Numbers compare across their types, so 2 equals 2.0. Two integers are compared as integers,
    // since doubles would merge large neighbours.
    if (isNumber() && other.isNumber()) {
        if (isReal() || other.isReal())
            return toReal() == other.toReal();
        return toInteger() == other.toInteger();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::String:
        return QStringView(StringBuffer::characters(head_ & rawFlag, payload_.raw, payload_.buffer), length())
               == QStringView(StringBuffer::characters(other.head_ & rawFlag, other.payload_.raw,
                                                       other.payload_.buffer),
                              other.length());
    case Type::Date: return toDate() == other.toDate();
    case Type::Uid: return payload_.uid == other.payload_.uid;
    case Type::Data:
        return QByteArrayView(DataBuffer::characters(head_ & rawFlag, payload_.raw, payload_.buffer), length())
               == QByteArrayView(DataBuffer::characters(other.head_ & rawFlag, other.payload_.raw,
                                                        other.payload_.buffer),
                                 other.length());
    case Type::Array: return toArray().isEqual(other.toArray());
    case Type::Dictionary: return toDictionary().isEqual(other.toDictionary());
    case Type::Object: {
        const ObjectPtr& a = payload_.object->object;
        const ObjectPtr& b = other.payload_.object->object;
        // The same object is equal at once; otherwise its class decides.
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
        // Whole reals take the integer's hash, so 2.0 meets 2 and -0.0 meets 0. The limit stays
        // below 2^63, where the cast to qint64 is still defined.
        const bool integral = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18;
        return hashNumber(d, integral ? static_cast<qint64>(d) : 0, integral);
    }
    case Type::String:
        return qHash(QStringView(StringBuffer::characters(head_ & rawFlag, payload_.raw, payload_.buffer), length()));
    case Type::Date: return std::hash<double>{}(toDate().timeIntervalSinceReferenceDate());
    case Type::Data:
        return qHash(QByteArrayView(DataBuffer::characters(head_ & rawFlag, payload_.raw, payload_.buffer), length()));
    case Type::Uid: return std::hash<std::uint64_t>{}(toUid().index);
    // Hashes the count alone: three elements give 3 * 31 + 7 = 100, whatever they are. Equal
    // arrays have equal counts, so the hash agrees with isEqual(), at the price of collisions
    // between arrays of one length.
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
    // Text and data share their characters with the copy, and plain numbers travel in the payload.
    default: return *this;
    }
}

// Containers copy their elements in turn, so the recursion goes as deep as the nesting.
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
