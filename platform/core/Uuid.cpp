/*
 * Wraps a QUuid as an object that can be compared, hashed, printed and archived. encodeWithCoder()
 * stores the 16 bytes in RFC 4122 order and initWithCoder() reads them back into an existing
 * object; a wrong type or length is reported to the coder and leaves the object's value untouched.
 */
#include "platform/core/Uuid.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QHash>

#include <mutex>

namespace platform {

namespace {

const QString bytesKey = QStringLiteral("NS.uuidbytes");
constexpr qsizetype uuidLength = 16;

} // namespace

void Uuid::registerClass()
{
    static std::once_flag once;
    // Threads that call at the same moment wait here until the class is registered.
    std::call_once(once, [] { ClassRegistry::add<Uuid>(); });
}

std::shared_ptr<Uuid> Uuid::make() { return std::make_shared<Uuid>(QUuid::createUuid()); }

std::shared_ptr<Uuid> Uuid::fromString(const QString& text)
{
    const QUuid uuid = QUuid::fromString(text);
    // A null result means either unreadable text or the all-zero identifier, so the text itself
    // decides: the zeros with hyphens and no braces are accepted.
    if (uuid.isNull() && text != QUuid().toString(QUuid::WithoutBraces))
        return nullptr;
    return std::make_shared<Uuid>(uuid);
}

QString Uuid::uuidString() const { return uuid_.toString(QUuid::WithoutBraces).toUpper(); }

bool Uuid::isEqual(const Object& other) const
{
    const auto* uuid = dynamic_cast<const Uuid*>(&other);
    return uuid && uuid->uuid_ == uuid_;
}

std::size_t Uuid::hash() const { return qHash(uuid_); }

void Uuid::encodeWithCoder(KeyedArchiver& coder) const { coder.encodeObject(bytesKey, Value(uuid_.toRfc4122())); }

bool Uuid::initWithCoder(KeyedUnarchiver& coder)
{
    const Value bytes = coder.decodeObject(bytesKey);
    if (!bytes.isData() || bytes.toData().size() != uuidLength) {
        coder.failWithError(Error{QString::fromLatin1(keyedarchive::errorDomain), keyedarchive::errorCodeCorrupt,
                                  QStringLiteral("A UUID in the archive does not hold 16 bytes.")});
        return false;
    }
    uuid_ = QUuid::fromRfc4122(bytes.toData());
    return true;
}

} // namespace platform
