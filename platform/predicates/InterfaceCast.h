#pragma once

#include "platform/core/Object.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace platform {

// `object` as one of the interfaces its class may implement (KeyValueSource,
// Comparable), or null: dynamic_cast<Interface*>, for the paths that
// evaluation takes for every file and condition.
//
// A cross cast walks the class hierarchy and compares type names each time,
// yet where an interface lies inside an object depends on the object's class
// alone. So each thread remembers the answer for the last few classes it
// saw, and casts only for a class it does not know yet. A rule of ten
// conditions meets a dozen classes (dates, sizes, measurements, texts,
// wrappers) per file: the memory holds that many, or every file would cast
// again.
template <typename Interface>
Interface* interfaceOf(Object* object)
{
    if (!object)
        return nullptr;
    struct Known {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        bool implements = false;
    };
    thread_local std::array<Known, 16> known {};
    thread_local std::size_t next = 0;

    const std::type_info* type = &typeid(*object);
    char* base = reinterpret_cast<char*>(object);
    for (const Known& entry : known)
        if (entry.type == type)
            return entry.implements ? reinterpret_cast<Interface*>(base + entry.offset) : nullptr;
    Interface* cast = dynamic_cast<Interface*>(object);
    known[next] = Known{type, cast ? reinterpret_cast<char*>(const_cast<std::remove_const_t<Interface>*>(cast)) - base : 0,
                        cast != nullptr};
    next = (next + 1) % known.size();
    return cast;
}

} // namespace platform
