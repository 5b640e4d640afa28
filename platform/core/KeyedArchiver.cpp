#include "platform/core/KeyedArchiver.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/PropertyList.h"

#include <vector>

namespace platform {

using namespace keyedarchive;

struct KeyedArchiver::State {
    struct Slot {
        std::uint64_t uid = 0;
        bool encoded = false; // false while only reserved by a conditional reference
    };

    std::vector<Value> objects{Value(QString::fromLatin1(nullMarker))};
    QHash<const void*, Slot> byIdentity;
    std::vector<Value> keptAlive; // so that no identity is reused while archiving
    QHash<QString, std::uint64_t> strings;
    QHash<QString, std::uint64_t> classes;
    std::uint64_t nullObject = 0;
    int depth = 0;
    std::vector<Dictionary> stack{Dictionary()};
    Dictionary context;
    Error error;

    std::uint64_t append(Value v)
    {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }

    Dictionary& current() { return stack.back(); }

    void failWith(const QString& text)
    {
        if (!error.isSet())
            error = Error{QString::fromLatin1(errorDomain), errorCodeCannotArchive, text};
    }

    // The class description is written once per class; its chain is looked
    // up only then, as that takes the registry's lock.
    std::uint64_t classUid(const QString& name, bool builtIn)
    {
        const auto it = classes.constFind(name);
        if (it != classes.cend())
            return *it;
        Array names;
        for (const QString& c : builtIn ? builtInChain(name) : ClassRegistry::classChain(name))
            names.append(c);
        const std::uint64_t uid = append(Dictionary{{QStringLiteral("$classes"), names},
                                                    {QStringLiteral("$classname"), name}});
        classes.insert(name, uid);
        return uid;
    }

    // The slot for a shared object: its existing UID when already archived, a
    // newly reserved one otherwise. `fresh` tells the caller to fill it.
    std::uint64_t slotFor(const void* identity, bool* fresh)
    {
        auto it = byIdentity.find(identity);
        if (it != byIdentity.end() && it->encoded) {
            *fresh = false;
            return it->uid;
        }
        *fresh = true;
        if (it != byIdentity.end()) {
            it->encoded = true;
            return it->uid;
        }
        const std::uint64_t uid = append(Value(QString::fromLatin1(nullMarker)));
        byIdentity.insert(identity, Slot{uid, true});
        return uid;
    }

    Dictionary withClass(const QString& name, bool builtIn = true)
    {
        Dictionary d;
        d.setValue(QStringLiteral("$class"), Uid{classUid(name, builtIn)});
        return d;
    }

    // Collections cannot hold nil, so a null element is the one NSNull object.
    std::uint64_t encodeNull()
    {
        if (nullObject == 0)
            nullObject = append(withClass(QStringLiteral("NSNull")));
        return nullObject;
    }

    std::uint64_t encodeValue(const Value& value, KeyedArchiver& coder);
    std::uint64_t encodeEntry(const Value& value, KeyedArchiver& coder);
    std::uint64_t encodeObject(const ObjectPtr& object, KeyedArchiver& coder);
};

std::uint64_t KeyedArchiver::State::encodeValue(const Value& value, KeyedArchiver& coder)
{
    if (depth >= maxNesting) {
        failWith(QStringLiteral("The object graph nests too deeply to archive."));
        return 0;
    }
    ++depth;
    const std::uint64_t uid = encodeEntry(value, coder);
    --depth;
    return uid;
}

std::uint64_t KeyedArchiver::State::encodeEntry(const Value& value, KeyedArchiver& coder)
{
    switch (value.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Data: return append(value);
    case Value::Type::String: {
        const QString s = value.toString();
        const auto it = strings.constFind(s);
        if (it != strings.cend())
            return *it;
        const std::uint64_t uid = append(s);
        strings.insert(s, uid);
        return uid;
    }
    case Value::Type::Date: {
        Dictionary d = withClass(QStringLiteral("NSDate"));
        d.setValue(QStringLiteral("NS.time"), value.toDate().timeIntervalSinceReferenceDate());
        return append(d);
    }
    case Value::Type::Array: {
        const Array array = value.toArray();
        bool fresh = false;
        const std::uint64_t uid = slotFor(array.identity(), &fresh);
        if (!fresh)
            return uid;
        keptAlive.push_back(value);
        Dictionary d = withClass(QStringLiteral("NSMutableArray"));
        Array uids;
        for (const Value& element : array)
            uids.append(Uid{element.isNull() ? encodeNull() : encodeValue(element, coder)});
        d.setValue(QStringLiteral("NS.objects"), uids);
        objects[uid] = d;
        return uid;
    }
    case Value::Type::Dictionary: {
        const Dictionary dict = value.toDictionary();
        bool fresh = false;
        const std::uint64_t uid = slotFor(dict.identity(), &fresh);
        if (!fresh)
            return uid;
        keptAlive.push_back(value);
        Dictionary d = withClass(QStringLiteral("NSMutableDictionary"));
        Array keys;
        Array values;
        for (const auto& [key, element] : dict) {
            keys.append(Uid{encodeValue(key, coder)});
            values.append(Uid{element.isNull() ? encodeNull() : encodeValue(element, coder)});
        }
        d.setValue(QStringLiteral("NS.keys"), keys);
        d.setValue(QStringLiteral("NS.objects"), values);
        objects[uid] = d;
        return uid;
    }
    case Value::Type::Object: {
        Value replacement;
        if (value.toObject()->replacementValueForCoder(&replacement))
            return encodeValue(replacement, coder);
        return encodeObject(value.toObject(), coder);
    }
    case Value::Type::Uid: failWith(QStringLiteral("An archive reference cannot itself be archived.")); return 0;
    }
    return 0;
}

std::uint64_t KeyedArchiver::State::encodeObject(const ObjectPtr& object, KeyedArchiver& coder)
{
    const QString name = object->className();
    if (!ClassRegistry::isRegistered(name)) {
        failWith(QStringLiteral("The class %1 is not registered for archiving.").arg(name));
        return 0;
    }
    bool fresh = false;
    const std::uint64_t uid = slotFor(object.get(), &fresh);
    if (!fresh)
        return uid;
    keptAlive.push_back(Value(object));
    stack.push_back(withClass(name, false));
    object->encodeWithCoder(coder);
    objects[uid] = stack.back();
    stack.pop_back();
    return uid;
}

KeyedArchiver::KeyedArchiver() : d_(std::make_unique<State>()) {}

KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const Value& root, Error* error)
{
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("root"), root);
    return archiver.finishEncoding(error);
}

QByteArray KeyedArchiver::archivedData(const Value& root, const Dictionary& context, Error* error)
{
    KeyedArchiver archiver;
    archiver.setContext(context);
    archiver.encodeObject(QStringLiteral("root"), root);
    return archiver.finishEncoding(error);
}

void KeyedArchiver::setContext(const Dictionary& context) { d_->context = context; }

const Dictionary& KeyedArchiver::context() const { return d_->context; }

bool KeyedArchiver::isHostIndependent() const { return d_->context.value(hostIndependentContextKey).toBool(); }

void KeyedArchiver::encodeObject(const QString& key, const Value& value)
{
    // Encoding may grow the stack, so the current entry is looked up afterwards.
    const std::uint64_t uid = d_->encodeValue(value, *this);
    d_->current().setValue(key, Uid{uid});
}

void KeyedArchiver::encodeConditionalObject(const QString& key, const ObjectPtr& object)
{
    if (!object) {
        d_->current().setValue(key, Uid{0});
        return;
    }
    const auto it = d_->byIdentity.constFind(object.get());
    if (it != d_->byIdentity.cend()) {
        d_->current().setValue(key, Uid{it->uid});
        return;
    }
    // Reserve a slot that stays "$null" unless the object is archived for real later.
    const std::uint64_t uid = d_->append(Value(QString::fromLatin1(nullMarker)));
    d_->byIdentity.insert(object.get(), State::Slot{uid, false});
    d_->keptAlive.push_back(Value(object));
    d_->current().setValue(key, Uid{uid});
}

namespace {

// Copies stored entries into the archive being written, each once, with
// their references renumbered; iterative, so no stored graph can run deep.
class StoredEntryCopy {
public:
    StoredEntryCopy(const KeyedArchivedObject& stored, std::vector<Value>& objects)
        : stored_(stored), objects_(objects)
    {
    }

    // The stored value with every reference in it renumbered (entries are
    // dictionaries holding references, lists of them and plain values).
    Value renumbered(const Value& value, int level = 0)
    {
        if (value.isUid())
            return Uid{uidFor(value.toUid().index)};
        if (level >= 2) // deeper containers are no part of the layout
            return value;
        if (value.isArray()) {
            Array copy;
            for (const Value& element : value.toArray())
                copy.append(renumbered(element, level + 1));
            return copy;
        }
        if (value.isDictionary()) {
            Dictionary copy;
            for (const auto& [key, element] : value.toDictionary())
                copy.setValue(key, renumbered(element, level + 1));
            return copy;
        }
        return value;
    }

    // Copies every entry reached so far, and what those reach in turn.
    void copyPending()
    {
        while (!pending_.empty()) {
            const std::uint64_t from = pending_.back();
            pending_.pop_back();
            objects_[copied_.value(from)] = renumbered(stored_.objects.at(static_cast<qsizetype>(from)));
        }
    }

private:
    std::uint64_t uidFor(std::uint64_t from)
    {
        if (from == stored_.uid || from >= static_cast<std::uint64_t>(stored_.objects.count()))
            return 0;
        const Value& entry = stored_.objects.at(static_cast<qsizetype>(from));
        if (entry.isString() && entry.toString() == QLatin1String(nullMarker))
            return 0;
        const auto it = copied_.constFind(from);
        if (it != copied_.cend())
            return *it;
        objects_.push_back(Value(QString::fromLatin1(nullMarker)));
        const std::uint64_t to = objects_.size() - 1;
        copied_.insert(from, to);
        pending_.push_back(from);
        return to;
    }

    const KeyedArchivedObject& stored_;
    std::vector<Value>& objects_;
    QHash<std::uint64_t, std::uint64_t> copied_;
    std::vector<std::uint64_t> pending_;
};

} // namespace

void KeyedArchiver::encodeArchivedFields(const KeyedArchivedObject& stored)
{
    if (stored.uid >= static_cast<std::uint64_t>(stored.objects.count()))
        return;
    StoredEntryCopy copy(stored, d_->objects);
    const Dictionary entry = stored.objects.at(static_cast<qsizetype>(stored.uid)).toDictionary();
    for (const auto& [key, value] : entry)
        if (key != QLatin1String("$class"))
            d_->current().setValue(key, copy.renumbered(value, 1));
    copy.copyPending();
}

void KeyedArchiver::encodeBool(const QString& key, bool value) { d_->current().setValue(key, value); }

void KeyedArchiver::encodeInteger(const QString& key, qint64 value) { d_->current().setValue(key, value); }

void KeyedArchiver::encodeDouble(const QString& key, double value) { d_->current().setValue(key, value); }

QByteArray KeyedArchiver::finishEncoding(Error* error)
{
    if (d_->error.isSet()) {
        fail(error, d_->error);
        return QByteArray();
    }
    Array objects(d_->objects);
    Dictionary archive{{QStringLiteral("$version"), archiveVersion},
                       {QStringLiteral("$archiver"), QString::fromLatin1(archiverName)},
                       {QStringLiteral("$top"), d_->stack.front()},
                       {QStringLiteral("$objects"), objects}};
    Error writeError;
    QByteArray data = PropertyList::write(archive, PropertyListFormat::Binary, &writeError);
    if (data.isEmpty())
        fail(error, Error{QString::fromLatin1(errorDomain), errorCodeCannotArchive,
                          QStringLiteral("The archive could not be written: ") + writeError.description});
    return data;
}

} // namespace platform
