#pragma once

#include "platform/core/Value.h"

#include <QString>

class ComVantorel_FerloFileData;

// One attribute of the file data's attribute table, its key looked up once
// (ComVantorel_FerloFileData::attributeReader): a condition reads the same
// attribute of every item of a pass, and reading through a reader answers
// what valueForKey(key) answers without looking the key up per item. A key
// the table lacks makes a reader that reads as valueForKey does (a prefixed
// key, or the undefined-key exception). Made by the file data only; any
// thread may use one.
class ComVantorel_FerloFileAttributeReader {
public:
    ComVantorel_FerloFileAttributeReader() = default;
    const QString& key() const { return key_; }

private:
    friend class ComVantorel_FerloFileData;
    using Getter = platform::Value (*)(ComVantorel_FerloFileData&);
    // What an answer follows from, and so how long a file data keeps it.
    enum class Basis : quint8 { everything, path, annotations };
    // The attributes the file data reads plain (plainValueForKey) without
    // making the wrapper valueForKey answers; none for the others.
    enum class Plain : quint8 {
        none,
        name,
        displayName,
        extension,
        displayBasename,
        displayExtension,
        displaySmartExtension,
        creationDate,
        modificationDate,
    };

    ComVantorel_FerloFileAttributeReader(QString key, Getter getter, Basis basis)
        : key_(std::move(key)), getter_(getter), basis_(basis), plain_(getter ? plainOf(key_) : Plain::none)
    {
    }
    // The plain attribute of a key of the attribute table (FileDataPlainValues.cpp).
    static Plain plainOf(const QString& key);

    QString key_;
    Getter getter_ = nullptr;
    Basis basis_ = Basis::everything;
    Plain plain_ = Plain::none;
};
