#include "platform/core/Object.h"

namespace platform {

ObjectPtr Object::copy() const
{
    return std::const_pointer_cast<Object>(shared_from_this());
}

void Object::encodeWithCoder(KeyedArchiver&) const {}

bool Object::initWithCoder(KeyedUnarchiver&) { return true; }

} // namespace platform
