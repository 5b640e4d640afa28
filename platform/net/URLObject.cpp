/*
 * Archives a URL and reads it back. Encoding writes the full text under "NS.relative" with a null
 * base, while decoding also accepts a base and resolves the text against it. Equality and hash
 * both rest on the QUrl, so equal objects hash alike.
 */
#include "platform/net/URLObject.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QHash>

#include <mutex>

namespace platform {

void URLObject::registerClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ClassRegistry::add<URLObject>(); });
}

bool URLObject::isEqual(const Object& other) const
{
    const auto* url = dynamic_cast<const URLObject*>(&other);
    return url && url->url_ == url_;
}

std::size_t URLObject::hash() const
{
    return qHash(url_);
}

void URLObject::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeObject(QStringLiteral("NS.base"), Value());
    coder.encodeObject(QStringLiteral("NS.relative"), url_.toString(QUrl::FullyEncoded));
}

bool URLObject::initWithCoder(KeyedUnarchiver& coder)
{
    const Value relative = coder.decodeObject(QStringLiteral("NS.relative"));
    if (!relative.isString())
        return false;
    QUrl url(relative.toString(), QUrl::StrictMode);
    // The base is itself a decoded URLObject. The validity check comes after resolving, and `url_`
    // is set only once it passes, so a failed decoding leaves the object as it was.
    if (const auto base = coder.decodeObjectOfClass<URLObject>(QStringLiteral("NS.base")))
        url = base->url().resolved(url);
    if (!url.isValid())
        return false;
    url_ = url;
    return true;
}

} // namespace platform
