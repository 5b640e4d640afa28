#pragma once

#include "platform/core/Date.h"
#include "platform/core/Object.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>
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
    const void* identity() const { return d_.get(); }
    Array copy() const;
    Array deepCopy() const;
    bool isEqual(const Array& other) const;

    // The elements that are objects of class T (or derive from it), in order;
    // other elements are passed over.
    template <typename T>
    std::vector<std::shared_ptr<T>> objectsOfClass() const;

private:
    std::shared_ptr<std::vector<Value>> d_;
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

    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
    bool contains(const QString& key) const;
    // The value for `key`, or null when absent.
    const Value& value(const QString& key) const;
    const Value& operator[](const QString& key) const { return value(key); }

    void setValue(const QString& key, Value value);
    // Makes room for `count` keys in all, so that a dictionary whose size is
    // known up front holds no spare room.
    void reserve(qsizetype count);
    void remove(const QString& key);
    void clear();

    std::vector<QString> keys() const;       // in insertion order
    std::vector<QString> sortedKeys() const; // by code point
    const std::vector<Entry>& entries() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    bool isSameObject(const Dictionary& other) const { return d_ == other.d_; }
    const void* identity() const { return d_.get(); }
    Dictionary copy() const;
    Dictionary deepCopy() const;
    bool isEqual(const Dictionary& other) const;

private:
    struct Storage;
    std::shared_ptr<Storage> d_;
};

// One value of any kind a property list, an archive or a preference can hold.
// Numbers compare across kinds (1 == 1.0 == true), as the platform's numbers do.
class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Date, Data, Uid, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<qint64>(i)) {}
    Value(long i) : v_(static_cast<qint64>(i)) {}
    Value(long long i) : v_(static_cast<qint64>(i)) {}
    Value(unsigned int i) : v_(static_cast<qint64>(i)) {}
    Value(unsigned long i) : v_(static_cast<qint64>(i)) {}
    Value(unsigned long long i) : v_(static_cast<qint64>(i)) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    Value(QLatin1String s) : v_(QString(s)) {}
    Value(platform::Date d) : v_(d) {}
    Value(const QByteArray& data) : v_(data) {}
    Value(platform::Uid uid) : v_(uid) {}
    Value(platform::Array a) : v_(std::move(a)) {}
    Value(platform::Dictionary d) : v_(std::move(d)) {}
    Value(ObjectPtr o) : v_(std::move(o)) { if (!std::get<ObjectPtr>(v_)) v_ = std::monostate{}; }
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<platform::Object, T>>>
    Value(std::shared_ptr<T> o) : Value(ObjectPtr(std::move(o))) {}

    Type type() const { return static_cast<Type>(v_.index()); }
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
    std::variant<std::monostate, bool, qint64, double, QString, platform::Date, QByteArray, platform::Uid,
                 platform::Array, platform::Dictionary, ObjectPtr>
        v_;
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
