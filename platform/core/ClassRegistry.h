#pragma once

#include "platform/core/Object.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Which archived class names the process can make, what they derive from
// (for the $classes chain and allowed-class checks) and which old names
// decode as which current class. Classes register from their module's
// registration function, which the module calls before its first decode.
class ClassRegistry {
public:
    using Factory = std::function<ObjectPtr()>;

    // `superclasses` lists the archived ancestors, nearest first, without NSObject.
    static void registerClass(const QString& className, const QStringList& superclasses, Factory factory);
    // Decodes archives that name `oldName` as `className`.
    static void registerAlias(const QString& oldName, const QString& className);

    static bool isRegistered(const QString& className);
    // The class an archived name decodes as (itself or through an alias), or "" when unknown.
    static QString resolve(const QString& archivedName);
    // className, its superclasses, then "NSObject".
    static QStringList classChain(const QString& className);
    // True when className or one of its superclasses is in `allowed`.
    static bool isAllowed(const QString& className, const QStringList& allowed);
    // True when `object` is of the archived class `className` or derives from it.
    static bool isKindOfClass(const ObjectPtr& object, const QString& className);
    static ObjectPtr make(const QString& className);

    // Registers `T` (default-constructible, with a static `archivedClassName()`).
    template <typename T>
    static void add(const QStringList& superclasses = {})
    {
        registerClass(T::archivedClassName(), superclasses, [] { return std::make_shared<T>(); });
    }
};

} // namespace platform
