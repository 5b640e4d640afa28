/*
 * Turns a keyed archive back into values and objects by following UID references through the
 * archive's object table. The constructor checks the outer property list and puts the $top
 * dictionary at the bottom of a stack; the public decode calls read keys of the dictionary on top
 * of that stack. decodeUid keeps the cache, the open entries and the limits, decodeEntry picks the
 * kind of entry, and decodeInstance pushes the entry's fields and runs initWithCoder, which calls
 * back into the same public methods. The methods share one failure state: once it is set, object
 * reads answer null until decodeRecovering withdraws it.
 */
#include "platform/core/KeyedUnarchiver.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/PropertyList.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace platform {

using namespace keyedarchive;

namespace {

enum class BuiltIn { None, Array, Dictionary, Date, Null, String, Data };

// Maps the mutable and immutable class names to one kind, and sets and ordered sets to Array, so a
// set decodes as a plain list in stored order. A name found here goes to decodeBuiltIn and does
// not pass through ClassRegistry or the list of allowed classes. The table is built once, on the
// first call.
BuiltIn builtInKind(const QString& name)
{
    static const QHash<QString, BuiltIn> kinds{
        {QStringLiteral("NSArray"), BuiltIn::Array},          {QStringLiteral("NSMutableArray"), BuiltIn::Array},
        {QStringLiteral("NSSet"), BuiltIn::Array},            {QStringLiteral("NSMutableSet"), BuiltIn::Array},
        {QStringLiteral("NSOrderedSet"), BuiltIn::Array},     {QStringLiteral("NSMutableOrderedSet"), BuiltIn::Array},
        {QStringLiteral("NSDictionary"), BuiltIn::Dictionary}, {QStringLiteral("NSMutableDictionary"), BuiltIn::Dictionary},
        {QStringLiteral("NSDate"), BuiltIn::Date},            {QStringLiteral("NSNull"), BuiltIn::Null},
        {QStringLiteral("NSString"), BuiltIn::String},        {QStringLiteral("NSMutableString"), BuiltIn::String},
        {QStringLiteral("NSData"), BuiltIn::Data},            {QStringLiteral("NSMutableData"), BuiltIn::Data},
    };
    return kinds.value(name, BuiltIn::None);
}

} // namespace

QStringList KeyedUnarchiver::standardValueClasses()
{
    return {QStringLiteral("NSArray"),      QStringLiteral("NSMutableArray"), QStringLiteral("NSSet"),
            QStringLiteral("NSMutableSet"), QStringLiteral("NSOrderedSet"),   QStringLiteral("NSMutableOrderedSet"),
            QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDate"),
            QStringLiteral("NSNull"),       QStringLiteral("NSString"),       QStringLiteral("NSMutableString"),
            QStringLiteral("NSData"),       QStringLiteral("NSMutableData"),  QStringLiteral("NSNumber")};
}

struct KeyedUnarchiver::State {
    // Weak matters just for a reference to an entry that is still open; to a finished entry both
    // kinds resolve alike.
    enum class Reference { Strong, Weak };
    // How far a walk of an entry's decoded graph goes: the longest chain of
    // references below it (its height) and the number of entries a walk
    // that does not remember what it saw visits (its unfolded size, which
    // shared entries multiply).
    struct Extent {
        int height = 0;
        quint64 size = 0;
    };

    Array objects;
    // Widened by decodeKey for the length of one read, then put back.
    QStringList allowed;
    // Holds collections and instances, so shared references answer the same object. Strings,
    // numbers, dates and nulls are not kept and are decoded again at each reference. An instance
    // is entered before its fields are read, a collection when it is complete.
    QHash<std::uint64_t, Value> decoded;
    QHash<std::uint64_t, Extent> extents; // of the entries in `decoded`
    // Entries being decoded: every one holds, directly or not, the entry
    // decoded now, so a strong reference to one would close a cycle.
    QSet<std::uint64_t> open;
    std::vector<Extent> frames; // what the references of each open entry reach
    // The last dictionary is the one that keys are read from. The first is $top, which has no uid,
    // so this is one longer than stackUids once the constructor has succeeded.
    std::vector<Dictionary> stack;
    std::vector<std::uint64_t> stackUids; // of the objects whose entries are on the stack
    Error error;
    bool failed = false;
    // Tells whether the failure that was recorded first came from failWithUnknownValue; it has
    // meaning just while `failed` is set.
    bool failedOnUnknownValue = false;
    // How many decodeUid calls are decoding an entry right now; the limit on it bounds the
    // recursion.
    int depth = 0;

    // Records a failure and answers null, so that a decoder can return the call directly. The
    // first error is kept, because later ones tend to follow from it: a failed read gives null,
    // which the caller may then reject as well.
    Value corrupt(const QString& text)
    {
        if (!failed) {
            failed = true;
            error = Error{QString::fromLatin1(errorDomain), errorCodeCorrupt, text};
        }
        return Value();
    }

    Value decodeUid(std::uint64_t uid, KeyedUnarchiver& coder, Reference reference = Reference::Strong);
    Value decodeEntry(std::uint64_t uid, KeyedUnarchiver& coder);
    QString className(const Dictionary& entry);
    Value decodeBuiltIn(BuiltIn kind, std::uint64_t uid, const Dictionary& entry, KeyedUnarchiver& coder);
    Value decodeInstance(const QString& name, std::uint64_t uid, const Dictionary& entry, KeyedUnarchiver& coder);
    Value decodeReference(const Value& reference, KeyedUnarchiver& coder);
    void reach(const Extent& child);
    Value decodeKey(const QString& key, const QStringList& alsoAllowed, Reference reference, KeyedUnarchiver& coder);
    Value scalar(const QString& key);
};

namespace {

// Marks an entry as being decoded for as long as it lives.
class OpenEntry {
public:
    // The uid must not be open already, or the inner mark would remove the outer one when it ends;
    // decodeUid ensures this by refusing or answering open entries first. Closing in the
    // destructor covers the early returns of decodeBuiltIn. An entry left open would look like a
    // cycle when it is read again after a withdrawn failure.
    OpenEntry(QSet<std::uint64_t>& open, std::uint64_t uid) : open_(open), uid_(uid) { open_.insert(uid_); }
    ~OpenEntry() { open_.remove(uid_); }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;

private:
    QSet<std::uint64_t>& open_;
    std::uint64_t uid_;
};

} // namespace

// The name to decode an entry as: the first name of its class chain that is a
// value class or a registered class (directly or through an alias).
QString KeyedUnarchiver::State::className(const Dictionary& entry)
{
    const Value classRef = entry.value(QStringLiteral("$class"));
    // The index is compared unsigned, before the cast to qsizetype, so that a huge one is refused
    // here and cannot turn into a negative position.
    if (!classRef.isUid() || classRef.toUid().index >= static_cast<std::uint64_t>(objects.count())) {
        corrupt(QStringLiteral("An archived object has no valid class reference."));
        return QString();
    }
    const Dictionary classEntry = objects.at(static_cast<qsizetype>(classRef.toUid().index)).toDictionary();
    const QString archivedName = classEntry.value(QStringLiteral("$classname")).toString();
    if (archivedName.isEmpty()) {
        corrupt(QStringLiteral("An archived class description has no class name."));
        return QString();
    }
    QStringList candidates{archivedName};
    for (const Value& v : classEntry.value(QStringLiteral("$classes")).toArray())
        if (v.isString() && !candidates.contains(v.toString()))
            candidates += v.toString();
    // The archived class itself is tried first, then the names in $classes in their stored order.
    // An unregistered class whose chain goes on to a registered one is therefore decoded as that
    // registered class, and one whose chain reaches NSDictionary as a dictionary.
    for (const QString& candidate : candidates) {
        if (builtInKind(candidate) != BuiltIn::None)
            return candidate;
        const QString resolved = ClassRegistry::resolve(candidate);
        if (!resolved.isEmpty())
            return resolved;
    }
    corrupt(QStringLiteral("The archive holds an object of the unknown class %1.").arg(archivedName));
    return QString();
}

// Collections take references, not inline values. Each is followed as a strong one, so an element
// that leads back to an open entry fails the decode.
Value KeyedUnarchiver::State::decodeReference(const Value& reference, KeyedUnarchiver& coder)
{
    if (!reference.isUid())
        return corrupt(QStringLiteral("An archived collection holds something other than object references."));
    return decodeUid(reference.toUid().index, coder);
}

// Simple kinds are answered straight from their entry. Arrays and dictionaries go on below the
// switch, because they hold references and have to be marked open while these are followed.
Value KeyedUnarchiver::State::decodeBuiltIn(BuiltIn kind, std::uint64_t uid, const Dictionary& entry,
                                            KeyedUnarchiver& coder)
{
    switch (kind) {
    case BuiltIn::Null: return Value();
    case BuiltIn::Date: {
        const Value time = entry.value(QStringLiteral("NS.time"));
        if (!time.isNumber())
            return corrupt(QStringLiteral("An archived date has no time."));
        return Date(time.toReal());
    }
    case BuiltIn::String: {
        const Value s = entry.value(QStringLiteral("NS.string"));
        if (s.isString())
            return s;
        return corrupt(QStringLiteral("An archived string has no text."));
    }
    case BuiltIn::Data: {
        const Value d = entry.value(QStringLiteral("NS.data"));
        if (d.isData())
            return d;
        return corrupt(QStringLiteral("An archived data object has no bytes."));
    }
    default: break;
    }
    // Open but not yet in `decoded`: even a weak reference back to this collection is refused, as
    // there is no object yet that it could be given.
    const OpenEntry opened(open, uid);
    const Array refs = entry.value(QStringLiteral("NS.objects")).toArray();
    Value result;
    if (kind == BuiltIn::Array) {
        Array array;
        for (const Value& ref : refs)
            array.append(decodeReference(ref, coder));
        result = array;
    } else {
        const Array keys = entry.value(QStringLiteral("NS.keys")).toArray();
        if (keys.count() != refs.count())
            return corrupt(QStringLiteral("An archived dictionary has as many keys as values."));
        Dictionary dict;
        // Keys and values are paired by position, and a key is itself a reference that must lead
        // to a string. The loop stops at the first failure, and the check after it drops the
        // partly filled dictionary.
        for (qsizetype i = 0; i < keys.count() && !failed; ++i) {
            const Value key = decodeReference(keys.at(i), coder);
            if (!key.isString())
                return corrupt(QStringLiteral("An archived dictionary has a key that is not a string."));
            dict.setValue(key.toString(), decodeReference(refs.at(i), coder));
        }
        result = dict;
    }
    if (failed)
        return Value();
    decoded.insert(uid, result);
    return result;
}

// Makes the object, lets it read its own fields through `coder`, and caches what
// awakeAfterDecoding answers. The class is checked before the object is made, so no instance of a
// refused class is created.
Value KeyedUnarchiver::State::decodeInstance(const QString& name, std::uint64_t uid, const Dictionary& entry,
                                             KeyedUnarchiver& coder)
{
    if (!ClassRegistry::isAllowed(name, allowed))
        return corrupt(QStringLiteral("The archive holds an object of class %1, which is not allowed here.").arg(name));
    ObjectPtr object = ClassRegistry::make(name);
    if (!object)
        return corrupt(QStringLiteral("An object of class %1 could not be made.").arg(name));
    bool ok = false;
    {
        // Known while its fields are read, so that a weak reference back to
        // it finds it; a strong one fails (see decodeUid).
        const OpenEntry opened(open, uid);
        decoded.insert(uid, object);
        // From here to the matching pops, the public decode calls made by initWithCoder read this
        // object's fields. Nested objects push and pop in turn, so this entry is on top again
        // after each of them. Both stacks must change together, since archivedObject relies on the
        // last uid.
        stack.push_back(entry);
        stackUids.push_back(uid);
        ok = object->initWithCoder(coder);
        stackUids.pop_back();
        stack.pop_back();
    }
    if (!ok)
        corrupt(QStringLiteral("An archived object of class %1 is inconsistent.").arg(name));
    // Also reached when initWithCoder answered true although a read inside it failed. Removing the
    // half-read object makes a later reference decode it afresh if the failure is withdrawn.
    if (failed) {
        decoded.remove(uid);
        return Value();
    }
    // Runs once the object has closed and its fields are read. References decoded from now on get
    // the replacement; a weak reference read while the object was open was given the object
    // itself.
    const Value replacement(object->awakeAfterDecoding());
    decoded.insert(uid, replacement);
    return replacement;
}

// The one way from a uid to its value. The order of the checks matters: an open instance is
// already in `decoded`, so the test for open entries has to come before the cache lookup, or a
// strong cycle would be answered from the cache.
Value KeyedUnarchiver::State::decodeUid(std::uint64_t uid, KeyedUnarchiver& coder, Reference reference)
{
    if (failed)
        return Value();
    if (uid >= static_cast<std::uint64_t>(objects.count()))
        return corrupt(QStringLiteral("The archive refers to object %1, which does not exist.").arg(uid));
    if (open.contains(uid)) {
        if (reference == Reference::Weak && decoded.contains(uid)) {
            // Counted as a single leaf: the target's own extent is not known until it closes, and
            // a weak reference does not hold what lies below it.
            reach(Extent{1, 1});
            return decoded.value(uid);
        }
        return corrupt(QStringLiteral("The archive is refused: a reference back to object %1, which holds the "
                                      "reference, would make a cycle.")
                           .arg(uid));
    }
    const auto cached = decoded.constFind(uid);
    if (cached != decoded.cend()) {
        // A shared entry is decoded once but counted in full at each reference, since a walk that
        // does not remember what it saw would go through it each time.
        reach(extents.value(uid, Extent{1, 1}));
        return *cached;
    }
    if (depth >= maxNesting)
        return corrupt(QStringLiteral("The archive nests objects too deeply."));
    ++depth;
    frames.push_back(Extent{});
    Value result = decodeEntry(uid, coder);
    Extent own = frames.back();
    frames.pop_back();
    --depth;
    // The entry adds itself to what its references reached. A string is height 1, size 1; an array
    // holding that string twice is height 2, size 3; an array holding that array twice is height
    // 3, size 7, although the table has just three such entries.
    own.height += 1;
    own.size += 1;
    // The check on `depth` sees just the entries in progress. A cached entry brings its whole
    // height without raising `depth`, so the finished height is checked too.
    if (own.height > maxNesting)
        return corrupt(QStringLiteral("The archive nests objects too deeply."));
    if (own.size > maxUnfoldedObjects)
        return corrupt(QStringLiteral("The archive shares its objects so often that walking them would not end."));
    if (!failed && decoded.contains(uid))
        extents.insert(uid, own);
    // The entry's own frame is gone by now, so this adds to the entry that holds the reference.
    reach(own);
    return result;
}

// The object that `key` of the object being decoded refers to, decoded
// with `alsoAllowed` allowed too for it and what it holds.
Value KeyedUnarchiver::State::decodeKey(const QString& key, const QStringList& alsoAllowed, Reference reference,
                                        KeyedUnarchiver& coder)
{
    if (failed || stack.empty())
        return Value();
    // An absent key reads as null without a failure; a caller that must tell the two apart asks
    // containsValue first.
    const Value ref = stack.back().value(key);
    if (ref.isNull())
        return Value();
    if (!ref.isUid())
        return corrupt(QStringLiteral("The archived value for \"%1\" is not an object reference.").arg(key));
    // The widened list stays in force for the whole nested decode, and nested calls may add to it
    // further. Restoring it afterwards keeps the extra classes from reaching the next field.
    const QStringList saved = allowed;
    allowed += alsoAllowed;
    const Value value = decodeUid(ref.toUid().index, coder, reference);
    allowed = saved;
    return value;
}

// Adds what one reference reaches to the entry that holds it.
void KeyedUnarchiver::State::reach(const Extent& child)
{
    // There is no frame when the reference came from $top, so nothing holds it.
    if (frames.empty())
        return;
    Extent& parent = frames.back();
    parent.height = std::max(parent.height, child.height);
    // Both sizes are at most maxUnfoldedObjects here, so the sum cannot wrap.
    parent.size = std::min(parent.size + child.size, maxUnfoldedObjects + 1);
}

// Plain entries stand for themselves, and a string equal to the null marker means null. A string
// wrapped in an NSString entry is not compared with the marker and stays text. Dictionaries are
// objects with a class, and their name decides between a value and an instance.
Value KeyedUnarchiver::State::decodeEntry(std::uint64_t uid, KeyedUnarchiver& coder)
{
    const Value& entry = objects.at(static_cast<qsizetype>(uid));
    switch (entry.type()) {
    case Value::Type::String:
        return entry.toString() == QLatin1String(nullMarker) ? Value() : entry;
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Data: return entry;
    case Value::Type::Dictionary: break;
    default: return corrupt(QStringLiteral("The archive holds an object entry of an unexpected kind."));
    }
    const Dictionary dict = entry.toDictionary();
    const QString name = className(dict);
    if (failed)
        return Value();
    const BuiltIn kind = builtInKind(name);
    return kind == BuiltIn::None ? decodeInstance(name, uid, dict, coder) : decodeBuiltIn(kind, uid, dict, coder);
}

// Failures are recorded, not thrown, so hasFailed must be asked after construction. The stack
// stays empty on failure, which makes containsValue answer false and the reads answer null or
// zero.
KeyedUnarchiver::KeyedUnarchiver(const QByteArray& data, QStringList allowedClasses) : d_(std::make_unique<State>())
{
    d_->allowed = std::move(allowedClasses);
    Error readError;
    const Value root = PropertyList::read(data, &readError);
    if (root.isNull()) {
        d_->corrupt(QStringLiteral("The archive is not a readable property list: ") + readError.description);
        return;
    }
    const Dictionary archive = root.toDictionary();
    const Value top = archive.value(QStringLiteral("$top"));
    const Value objects = archive.value(QStringLiteral("$objects"));
    if (archive.value(QStringLiteral("$archiver")).toString() != QLatin1String(archiverName) || !top.isDictionary()
        || !objects.isArray() || objects.toArray().isEmpty()) {
        d_->corrupt(QStringLiteral("The data is not a keyed archive."));
        return;
    }
    d_->objects = objects.toArray();
    // With $top as the current dictionary, top-level keys such as "root" are read in the same way
    // as an object's fields.
    d_->stack.push_back(top.toDictionary());
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

Value KeyedUnarchiver::unarchivedObject(const QByteArray& data, const QStringList& allowedClasses, Error* error)
{
    KeyedUnarchiver unarchiver(data, allowedClasses);
    // A missing root needs its own check, because decodeObject would read it as null without
    // failing. A root archived as null gives a null Value too, but leaves the decode unfailed.
    if (!unarchiver.hasFailed() && !unarchiver.containsValue(QStringLiteral("root")))
        unarchiver.failWithError(Error{QString::fromLatin1(errorDomain), errorCodeCorrupt,
                                       QStringLiteral("The archive has no root object.")});
    const Value root = unarchiver.hasFailed() ? Value() : unarchiver.decodeObject(QStringLiteral("root"));
    if (unarchiver.hasFailed()) {
        fail(error, unarchiver.error());
        return Value();
    }
    return root;
}

bool KeyedUnarchiver::containsValue(const QString& key) const
{
    return !d_->stack.empty() && d_->stack.back().contains(key);
}

Value KeyedUnarchiver::decodeObject(const QString& key) { return d_->decodeKey(key, {}, State::Reference::Strong, *this); }

Value KeyedUnarchiver::decodeObjectOfClasses(const QString& key, const QStringList& classes)
{
    return d_->decodeKey(key, classes, State::Reference::Strong, *this);
}

Value KeyedUnarchiver::decodeWeakObjectOfClasses(const QString& key, const QStringList& classes)
{
    return d_->decodeKey(key, classes, State::Reference::Weak, *this);
}

// A scalar under `key` of the object being decoded: stored inline, or as a
// reference to a number entry (an archiver may write a number as an object
// of its own); a reference to the null marker reads as absent. Anything else
// under a scalar key is damage.
Value KeyedUnarchiver::State::scalar(const QString& key)
{
    if (stack.empty())
        return Value();
    Value v = stack.back().value(key);
    if (v.isUid()) {
        // The number is taken directly from the table, not through decodeUid, so it neither counts
        // towards the limits nor enters the cache.
        const std::uint64_t uid = v.toUid().index;
        if (uid >= static_cast<std::uint64_t>(objects.count()))
            return corrupt(QStringLiteral("The archive refers to object %1, which does not exist.").arg(uid));
        v = objects.at(static_cast<qsizetype>(uid));
        if (v.isString() && v.toString() == QLatin1String(nullMarker))
            return Value();
    }
    if (!v.isNull() && !v.isNumber())
        return corrupt(QStringLiteral("The archived value for \"%1\" is not a number.").arg(key));
    return v;
}

bool KeyedUnarchiver::decodeBool(const QString& key) { return d_->scalar(key).toBool(); }

qint64 KeyedUnarchiver::decodeInteger(const QString& key) { return d_->scalar(key).toInteger(); }

double KeyedUnarchiver::decodeDouble(const QString& key) { return d_->scalar(key).toReal(); }

void KeyedUnarchiver::failWithError(const Error& error)
{
    if (!d_->failed) {
        d_->failed = true;
        d_->error = error;
    }
}

void KeyedUnarchiver::failWithUnknownValue(const Error& error)
{
    // Must run before failWithError sets `failed`. If something else failed earlier, the flag
    // stays unset and the failure cannot be recovered as an unknown value.
    if (!d_->failed)
        d_->failedOnUnknownValue = true;
    failWithError(error);
}

Error KeyedUnarchiver::decodeRecoveringFromUnknownValues(const std::function<bool()>& decode)
{
    return decodeRecovering(decode, Recovery::UnknownValues);
}

Error KeyedUnarchiver::decodeRecoveringFromFailures(const std::function<bool()>& decode)
{
    return decodeRecovering(decode, Recovery::AnyFailure);
}

Error KeyedUnarchiver::decodeRecovering(const std::function<bool()>& decode, Recovery recovery)
{
    // A failure from before this call is not `decode`'s to withdraw, so it stays and `decode` is
    // not run.
    if (d_->failed)
        return Error();
    // A bare false with no recorded error becomes a corrupt-archive failure. That is not an
    // unknown value, so it is withdrawn just under Recovery::AnyFailure.
    if (!decode())
        d_->corrupt(QStringLiteral("An archived object is inconsistent."));
    if (!d_->failed || (recovery == Recovery::UnknownValues && !d_->failedOnUnknownValue))
        return Error();
    // Whatever failed on the way was unwound as it returned: the objects it
    // left decoded are whole, and none of them is still open.
    const Error withdrawn = d_->error;
    // All three are reset together: with `failed` clear the next failure is recorded again, and a
    // stale unknown-value flag would make that one look recoverable.
    d_->failed = false;
    d_->failedOnUnknownValue = false;
    d_->error = Error();
    return withdrawn;
}

// Answers the object table with the uid of the innermost instance whose initWithCoder is running,
// so references among the stored fields can still be followed. At the top level no instance is
// being decoded and the result is empty.
KeyedArchivedObject KeyedUnarchiver::archivedObject() const
{
    if (d_->stackUids.empty())
        return KeyedArchivedObject();
    return KeyedArchivedObject{d_->objects, d_->stackUids.back()};
}

bool KeyedUnarchiver::hasFailed() const { return d_->failed; }

Error KeyedUnarchiver::error() const { return d_->error; }

} // namespace platform
