#pragma once

#include "platform/core/Error.h"
#include "platform/core/KeyedArchivedObject.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace platform {

// Writes an object graph as a keyed archive: a binary property list with the
// public layout ($archiver, $version, $top, $objects, UID references, $class
// dictionaries with $classname and $classes; collections under NS.keys and
// NS.objects; dates under NS.time). Every object is written once and later
// references to it point at that one entry, so shared objects decode as one
// object and cycles through conditional (weak) references survive.
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // Archives `root` under the key "root"; answers an empty array with `error`
    // set when a value cannot be archived (an unregistered class).
    static QByteArray archivedData(const Value& root, Error* error = nullptr);
    // The same with `context` for the encoders to read (see context()).
    static QByteArray archivedData(const Value& root, const Dictionary& context, Error* error = nullptr);

    // What the caller tells the encoders about this archive, empty unless
    // set. With hostIndependentContextKey true, references to files are
    // written so that another user or machine can read them as its own (no
    // device, inode or volume identity; paths below the home folder as "~/...").
    static inline const QString hostIndependentContextKey = QStringLiteral("hostIndependent");
    void setContext(const Dictionary& context);
    const Dictionary& context() const;
    bool isHostIndependent() const;

    // Calls for encodeWithCoder: each writes into the object being encoded.
    void encodeObject(const QString& key, const Value& value);
    // A reference that does not keep its target: written as the target when
    // the target is archived unconditionally anywhere in the graph, else as nil.
    void encodeConditionalObject(const QString& key, const ObjectPtr& object);
    void encodeBool(const QString& key, bool value);
    void encodeInteger(const QString& key, qint64 value);
    void encodeDouble(const QString& key, double value);
    // Writes the fields of `stored` (its class aside) as they were read, with
    // everything they refer to, into the object being encoded; fields encoded
    // afterwards replace stored ones of the same key. A reference back to the
    // stored object itself, or outside its table, is written as nil.
    void encodeArchivedFields(const KeyedArchivedObject& stored);

    // The finished archive of everything encoded at the top level so far.
    QByteArray finishEncoding(Error* error = nullptr);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace platform
