#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;
class Object;
class Value;
using ObjectPtr = std::shared_ptr<Object>;

// The base of every model object that lives in a Value or an archive. Objects
// are held by shared_ptr; a reference that must not keep its target alive is
// a weak_ptr (and is archived conditionally).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // The archived class name, as other programs and older files spell it.
    virtual QString className() const = 0;

    // Equality and hash must agree: equal objects hash equal. The default is identity.
    virtual bool isEqual(const Object& other) const { return this == &other; }
    virtual std::size_t hash() const { return std::hash<const void*>{}(this); }

    // A readable text; texts that enter signatures or stored files must be canonical.
    virtual QString description() const { return QStringLiteral("<") + className() + QStringLiteral(">"); }

    // A new object equal to this one. Immutable classes may answer themselves (the default).
    virtual ObjectPtr copy() const;
    // A copy that also copies what the object holds; defaults to copy().
    virtual ObjectPtr deepCopy() const { return copy(); }

    // Keyed coding: write every field under the class's own keys; read them
    // back into a freshly made object. initWithCoder answers false (with the
    // failure recorded on the coder) when the archive cannot make a valid object.
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    virtual bool initWithCoder(KeyedUnarchiver& coder);
    // Called once the decoded object is complete: answers the object that
    // stands for it in the decoded graph (itself by default; a process-wide
    // singleton for classes that have one; null to decode as nothing). A
    // weak reference to it from inside its own fields keeps the object as
    // first made.
    virtual ObjectPtr awakeAfterDecoding() { return shared_from_this(); }
    // An object that stands for a plain value (a wrapped string, date or
    // list) answers true and sets *value: keyed archives and property lists
    // store that value in its place, so it reads back as the plain value.
    virtual bool replacementValueForCoder(Value* value) const
    {
        (void)value;
        return false;
    }

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

} // namespace platform
