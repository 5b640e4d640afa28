#include "platform/core/ClassRegistry.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct ClassInfo {
    QStringList superclasses;
    ClassRegistry::Factory factory;
};

// Registration happens at start-up and on first use of a module, lookups from
// any thread afterwards; the table is process-wide like the runtime it stands for.
struct Registry {
    std::shared_mutex mutex;
    QHash<QString, ClassInfo> classes;
    QHash<QString, QString> aliases;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void ClassRegistry::registerClass(const QString& className, const QStringList& superclasses, Factory factory)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.classes.insert(className, ClassInfo{superclasses, std::move(factory)});
}

void ClassRegistry::registerAlias(const QString& oldName, const QString& className)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.aliases.insert(oldName, className);
}

bool ClassRegistry::isRegistered(const QString& className)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return r.classes.contains(className);
}

QString ClassRegistry::resolve(const QString& archivedName)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    if (r.classes.contains(archivedName))
        return archivedName;
    const QString target = r.aliases.value(archivedName);
    return r.classes.contains(target) ? target : QString();
}

QStringList ClassRegistry::classChain(const QString& className)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    QStringList chain{className};
    chain += r.classes.value(className).superclasses;
    chain += QStringLiteral("NSObject");
    return chain;
}

bool ClassRegistry::isAllowed(const QString& className, const QStringList& allowed)
{
    if (!isRegistered(className))
        return false;
    const QStringList chain = classChain(className);
    for (const QString& name : chain)
        if (allowed.contains(name))
            return true;
    return false;
}

bool ClassRegistry::isKindOfClass(const ObjectPtr& object, const QString& className)
{
    return object && classChain(object->className()).contains(className);
}

ObjectPtr ClassRegistry::make(const QString& className)
{
    Factory factory;
    {
        Registry& r = registry();
        std::shared_lock lock(r.mutex);
        const auto it = r.classes.constFind(className);
        if (it == r.classes.cend())
            return nullptr;
        factory = it->factory;
    }
    return factory ? factory() : nullptr;
}

} // namespace platform
