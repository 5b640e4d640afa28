#pragma once

#include "platform/core/Date.h"
#include "platform/core/Object.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Value;

// A reference to an object inside a keyed archive ($objects index). Only the
// property-list and archiving layers make these.
struct Uid {
    std::uint64_t index = 0;
    bool operator==(const Uid&) const = default;
};

// A mutable ordered list with reference semantics: copies of an Array share one
// list, as a mutable collection shared by two owners does. copy() makes a new
// list holding the same elements; deepCopy() copies the elements too.
class Array {
public:
    Array();
    Array(std::initializer_list<Value> values);
    explicit Array(std::vector<Value> values);
    Array(const Array& other);
    Array(Array&& other) noexcept;
    Array& operator=(const Array& other);
    Array& operator=(Array&& other) noexcept;
    ~Array();

    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
    // The element at `index`, or null when out of range.
    const Value& at(qsizetype index) const;
    const Value& operator[](qsizetype index) const { return at(index); }

    void append(Value value);
    void insert(qsizetype index, Value value);
    void replace(qsizetype index, Value value);
    void removeAt(qsizetype index);
    void clear();
    qsizetype indexOf(const Value& value) const; // by isEqual; -1 when absent
    bool contains(const Value& value) const { return indexOf(value) >= 0; }

    const std::vector<Value>& values() const;
    std::vector<Value>::const_iterator begin() const;
    std::vector<Value>::const_iterator end() const;

    bool isSameObject(const Array& other) const { return d_ == other.d_; }
    const void* identity() const { return d_.data(); }
    Array copy() const;
    Array deepCopy() const;
    bool isEqual(const Array& other) const;

    // The elements that are objects of class T (or derive from it), in order;
    // other elements are passed over.
    template <typename T>
    std::vector<std::shared_ptr<T>> objectsOfClass() const;

private:
    friend class Value;
    struct Storage;
    explicit Array(Storage* shared);
    // Counted in the list itself, so that a Value holding an Array holds one pointer.
    QExplicitlySharedDataPointer<Storage> d_;
};

// A mutable dictionary with string keys and reference semantics (as Array).
// It remembers the order in which keys were first set, so that a property
// list read and written again keeps its bytes; equality ignores that order.
// Dictionaries of up to 16 keys keep no hash index: a lookup scans their
// keys, which at that size is as fast and costs no memory, so a record
// costs little more than its entries. Larger ones index their keys.
class Dictionary {
public:
    using Entry = std::pair<QString, Value>;

    Dictionary();
    Dictionary(std::initializer_list<Entry> entries);
    // A dictionary that takes `entries` over as they stand, in their order
    // and with the room they have, without copying one: for a reader that
    // collected a large dictionary's entries. A key given again replaces
    // the earlier one's value in its place, as setValue() would.
    static Dictionary adopting(std::vector<Entry>&& entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
    bool contains(const QString& key) const;
    // The value for `key`, or null when absent.
    const Value& value(const QString& key) const;
    const Value& operator[](const QString& key) const { return value(key); }

    void setValue(const QString& key, Value value);
    // The value for `key`, appended as null when absent, looked up once for
    // a caller that reads a key and may then write it. A null it finds was
    // appended (or set so) and must be given a value before the dictionary
    // is written out; the reference holds until the dictionary next changes.
    Value& findOrInsert(const QString& key);
    // Makes room for `count` keys in all, so that a dictionary whose size is
    // known up front holds no spare room.
    void reserve(qsizetype count);
    // Removing one key re-indexes all the others, so a loop of remove() over
    // a large dictionary costs its size squared: many keys go in one sweep,
    // with one re-indexing. `doomed` is asked once per entry, in order, and
    // must not change this dictionary; answers how many were removed.
    void remove(const QString& key);
    qsizetype removeIf(const std::function<bool(const Entry&)>& doomed);
    qsizetype removeKeys(const QSet<QString>& keys);
    void clear();

    std::vector<QString> keys() const;       // in insertion order
    std::vector<QString> sortedKeys() const; // by code point
    const std::vector<Entry>& entries() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    bool isSameObject(const Dictionary& other) const { return d_ == other.d_; }
    const void* identity() const { return d_.data(); }
    // A mark on the dictionary itself rather than one of its entries, for a
    // walk that notes which of many records it saw without growing each by
    // a key: shared by every handle of this dictionary, clear when made,
    // never written, compared, nor carried by copy() or deepCopy(). It takes
    // no room: it lies in what the storage's alignment leaves over.
    bool isMarked() const;
    void setMarked(bool marked);
    Dictionary copy() const;
    Dictionary deepCopy() const;
    bool isEqual(const Dictionary& other) const;

private:
    friend class Value;
    struct Storage;
    explicit Dictionary(Storage* shared);
    // Counted in the storage itself, as Array's.
    QExplicitlySharedDataPointer<Storage> d_;
};

// One value of any kind a property list, an archive or a preference can hold.
// Numbers compare across kinds (1 == 1.0 == true), as the platform's numbers do.
//
// A Value is two words, since a file database holds millions of them: a
// head (the kind, and the length of a string or data) and one word of
// payload. A string or data keeps the QString's or QByteArray's shared
// buffer (or its raw data), so converting either way copies no characters;
// an Array or a Dictionary is one counted pointer, an Object a counted box.
class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Date, Data, Uid, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : head_(headOf(Type::Bool)) { payload_.boolean = b; }
    Value(int i) : Value(static_cast<qint64>(i), Type::Integer) {}
    Value(long i) : Value(static_cast<qint64>(i), Type::Integer) {}
    Value(long long i) : Value(static_cast<qint64>(i), Type::Integer) {}
    Value(unsigned int i) : Value(static_cast<qint64>(i), Type::Integer) {}
    Value(unsigned long i) : Value(static_cast<qint64>(i), Type::Integer) {}
    Value(unsigned long long i) : Value(static_cast<qint64>(i), Type::Integer) {}
    Value(double d) : head_(headOf(Type::Real)) { payload_.real = d; }
    Value(const QString& s) : Value(QString(s)) {}
    Value(QString&& s);
    Value(const char* utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(QLatin1String s) : Value(QString(s)) {}
    Value(platform::Date d) : head_(headOf(Type::Date)) { payload_.real = d.timeIntervalSinceReferenceDate(); }
    Value(const QByteArray& data);
    Value(platform::Uid uid) : head_(headOf(Type::Uid)) { payload_.uid = uid.index; }
    Value(platform::Array a);
    Value(platform::Dictionary d);
    Value(ObjectPtr o);
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<platform::Object, T>>>
    Value(std::shared_ptr<T> o) : Value(ObjectPtr(std::move(o))) {}

    Value(const Value& other) : head_(other.head_), payload_(other.payload_)
    {
        if (holdsReference())
            retain();
    }
    Value(Value&& other) noexcept : head_(other.head_), payload_(other.payload_) { other.head_ = 0; }
    Value& operator=(const Value& other)
    {
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        Value taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~Value()
    {
        if (holdsReference())
            release();
    }
    void swap(Value& other) noexcept
    {
        std::swap(head_, other.head_);
        std::swap(payload_, other.payload_);
    }

    Type type() const { return static_cast<Type>(head_ & typeMask); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isUid() const { return type() == Type::Uid; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Conversions answer the fallback when the value is of another kind;
    // numbers convert among themselves (a real truncates toward zero).
    bool toBool(bool fallback = false) const;
    qint64 toInteger(qint64 fallback = 0) const;
    double toReal(double fallback = 0.0) const;
    QString toString(const QString& fallback = QString()) const;
    // A string's characters in place, without counting a reference (empty
    // for other kinds): valid while this value lives unchanged.
    QStringView textView() const;
    platform::Date toDate(platform::Date fallback = platform::Date()) const;
    QByteArray toData(const QByteArray& fallback = QByteArray()) const;
    platform::Uid toUid() const;
    // The array or dictionary itself (shared), or a new empty one for other kinds.
    platform::Array toArray() const;
    platform::Dictionary toDictionary() const;
    ObjectPtr toObject() const;
    template <typename T>
    std::shared_ptr<T> as() const { return std::dynamic_pointer_cast<T>(toObject()); }

    bool isEqual(const Value& other) const;
    bool operator==(const Value& other) const { return isEqual(other); }
    std::size_t hash() const;

    // A canonical text: sorted dictionary keys, shortest round-trip numbers,
    // dates in UTC. Texts built from it enter signatures, so it never changes.
    QString description() const;

    // A shallow copy makes new collections holding the same elements; a deep
    // copy copies collections and objects all the way down.
    Value copy() const;
    Value deepCopy() const;

private:
    struct ObjectBox;

    // The head: the kind in the low byte; for a string or data, whether the
    // payload is raw (not counted) data, and from bit 16 on the length.
    static constexpr std::uint64_t typeMask = 0xFF;
    static constexpr std::uint64_t rawFlag = 0x100;
    static constexpr int lengthShift = 16;
    // Kinds whose payload holds a counted reference (String, Data, Array, Dictionary, Object).
    static constexpr unsigned countedKinds = (1u << unsigned(Type::String)) | (1u << unsigned(Type::Data))
                                             | (1u << unsigned(Type::Array)) | (1u << unsigned(Type::Dictionary))
                                             | (1u << unsigned(Type::Object));

    static constexpr std::uint64_t headOf(Type type) { return static_cast<std::uint64_t>(type); }
    Value(qint64 integer, Type type) : head_(headOf(type)) { payload_.integer = integer; }
    bool holdsReference() const { return (countedKinds >> (head_ & typeMask)) & 1u; }
    qsizetype length() const { return static_cast<qsizetype>(head_ >> lengthShift); }
    void retain() const;
    void release();

    std::uint64_t head_ = 0;
    union Payload {
        bool boolean;
        qint64 integer;
        double real; // also a Date's seconds
        std::uint64_t uid;
        const void* raw;    // a string's or data's characters when not counted
        QArrayData* buffer; // a string's or data's counted buffer
        Array::Storage* array;
        Dictionary::Storage* dictionary;
        ObjectBox* object;
    } payload_{};
};

template <typename T>
std::vector<std::shared_ptr<T>> Array::objectsOfClass() const
{
    std::vector<std::shared_ptr<T>> objects;
    objects.reserve(static_cast<std::size_t>(count()));
    for (const Value& element : *this)
        if (auto object = element.as<T>())
            objects.push_back(std::move(object));
    return objects;
}

// Shortest text that reads back to the same double ("0.1", "1e+300", "nan").
QString formatReal(double value);

} // namespace platform
