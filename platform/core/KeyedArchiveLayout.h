#pragma once

#include <QString>
#include <QStringList>

// Constants of the public keyed-archive layout, shared by the archiver and
// the unarchiver (not part of their interface).
namespace platform::keyedarchive {

inline constexpr const char* nullMarker = "$null";
inline constexpr const char* archiverName = "NSKeyedArchiver";
inline constexpr long long archiveVersion = 100000;
inline constexpr const char* errorDomain = "NSCocoaErrorDomain";
inline constexpr long long errorCodeCorrupt = 4864;       // unreadable, refused or inconsistent archive
inline constexpr long long errorCodeCannotArchive = 4866; // a value that cannot be archived
// Deeper object graphs are refused both ways, so hostile input cannot exhaust the stack.
inline constexpr int maxNesting = 512;
// A decoded graph that shares entries can be far larger to walk (to hash,
// compare or describe) than it is to store; one larger than this is refused.
inline constexpr unsigned long long maxUnfoldedObjects = 1ull << 22;

// The $classes chain of the value classes the archiver writes itself.
inline QStringList builtInChain(const QString& name)
{
    if (name == QLatin1String("NSMutableArray"))
        return {name, QStringLiteral("NSArray"), QStringLiteral("NSObject")};
    if (name == QLatin1String("NSMutableDictionary"))
        return {name, QStringLiteral("NSDictionary"), QStringLiteral("NSObject")};
    if (name == QLatin1String("NSMutableString"))
        return {name, QStringLiteral("NSString"), QStringLiteral("NSObject")};
    if (name == QLatin1String("NSMutableData"))
        return {name, QStringLiteral("NSData"), QStringLiteral("NSObject")};
    if (name == QLatin1String("NSMutableSet"))
        return {name, QStringLiteral("NSSet"), QStringLiteral("NSObject")};
    return {name, QStringLiteral("NSObject")};
}

} // namespace platform::keyedarchive
