/*
 * Holds one path with its kind and two flags, and turns it into the texts and icon that a list
 * shows, into a keyed archive, and into a D-Bus map and back. Both ways in from outside,
 * initWithCoder and fromWire, apply the same path and type checks before a value reaches a member,
 * while the constructor takes what it is given. Path and type make up the identity that isEqual
 * and hash use; the flags stay out of it. Login items get fixed labels, while size and icon of the
 * other kinds come from the disk.
 */
#include "model/engine/AppSweepEntry.h"

#include "pemmet/ThreadSafeManager.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/files/NativePath.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

const QString pathKey = QStringLiteral("path");
const QString typeKey = QStringLiteral("type");
const QString suggestedKey = QStringLiteral("suggested");

// Relies on the enum running without gaps from 0 to LaunchdJob: 2 passes and 3 fails. A kind added
// after LaunchdJob is refused by both decoders until this bound moves.
bool isKnownType(quint64 type)
{
    return type <= ComVantorel_FerloAppSweepEntry::LaunchdJob;
}

platform::Error badEntry(const QString& why)
{
    return {QStringLiteral("Ferlo"), 901, QStringLiteral("Unusable app-sweep entry: ") + why};
}

// A path that came from another program: absolute, of bounded length, free
// of NUL, and text that survives the trip to a file name and back.
bool isAcceptablePath(const QString& path)
{
    // The limit counts UTF-16 code units, not encoded bytes: 4096 units pass, 4097 do not.
    if (path.isEmpty() || path.size() > ComVantorel_FerloAppSweepEntry::maxPathLength
        || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QByteArray native = platform::NativePath::encode(path);
    return platform::NativePath::decode(native) == path;
}

} // namespace

void ComVantorel_FerloAppSweepEntry::registerClass()
{
    platform::ClassRegistry::add<ComVantorel_FerloAppSweepEntry>({QStringLiteral("NSObject")});
}

FerloAppSweepEntryPtr ComVantorel_FerloAppSweepEntry::appSweepEntryWithPath(const QString& path, quint64 type)
{
    return std::make_shared<ComVantorel_FerloAppSweepEntry>(path, type);
}

// Looks at the path alone, so two entries of different type on one path compare as 0 though
// isEqual tells them apart.
int ComVantorel_FerloAppSweepEntry::compare(const ComVantorel_FerloAppSweepEntry& other) const
{
    return QString::compare(path_, other.path_, Qt::CaseSensitive);
}

QString ComVantorel_FerloAppSweepEntry::displayName() const
{
    return QString::fromUtf8(platform::NativePath::lastComponent(path_.toUtf8()));
}

QString ComVantorel_FerloAppSweepEntry::displayPath() const
{
    if (type_ == LoginItem)
        return QStringLiteral("Login Items %1 %2").arg(QChar(0x25B8), displayName());
    return ComVantorel_PemmetThreadSafeManager().pemmetDisplayPathForPath(path_);
}

QString ComVantorel_FerloAppSweepEntry::displayFolder() const
{
    if (type_ == LoginItem)
        return QStringLiteral("Login Items");
    const QString path = displayPath();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "~/Library/Foo" gives "~/Library". An item directly under the root has its slash at 0 and a
    // path without a slash gives -1; both answer "/" instead of an empty text.
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

QString ComVantorel_FerloAppSweepEntry::displaySize() const
{
    if (type_ == LoginItem)
        return QString();
    platform::Error error;
    const std::optional<quint64> size =
        ComVantorel_PemmetThreadSafeManager().pemmetSizeOfContentsAtPath(path_, true, &error);
    // A size that comes together with an error counts as not measured, so a partial sum is not
    // shown as the total.
    return size && !error.isSet() ? QString::number(*size) : QStringLiteral("-");
}

QString ComVantorel_FerloAppSweepEntry::icon() const
{
    if (type_ == LoginItem)
        return QStringLiteral("user-identity");
    const QFileInfo info(path_);
    // Folders are settled before the MIME lookup, which is then left to files and to paths that no
    // longer exist.
    if (info.isDir())
        return QStringLiteral("folder");
    const QString name = QMimeDatabase().mimeTypeForFile(info).iconName();
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

bool ComVantorel_FerloAppSweepEntry::isEqual(const platform::Object& other) const
{
    const auto* entry = dynamic_cast<const ComVantorel_FerloAppSweepEntry*>(&other);
    // The flags are left out, so an entry stays equal to its copy after the user checks or
    // unchecks it. An object of another class fails the cast and is unequal.
    return entry && entry->path_ == path_ && entry->type_ == type_;
}

std::size_t ComVantorel_FerloAppSweepEntry::hash() const
{
    // Built from the same two fields as isEqual, as equal entries must hash alike. A field added
    // to one has to be added to the other if it decides equality.
    return qHash(path_) ^ static_cast<std::size_t>(type_);
}

platform::ObjectPtr ComVantorel_FerloAppSweepEntry::copy() const
{
    auto entry = std::make_shared<ComVantorel_FerloAppSweepEntry>(path_, type_);
    // The constructor takes path and type, so this flag is carried over by hand. The user's choice
    // is not: a copy starts with doUninstall false.
    entry->suggested_ = suggested_;
    return entry;
}

void ComVantorel_FerloAppSweepEntry::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(pathKey, path_);
    coder.encodeInteger(typeKey, static_cast<qint64>(type_));
}

bool ComVantorel_FerloAppSweepEntry::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value path = coder.decodeObject(pathKey);
    const qint64 type = coder.decodeInteger(typeKey);
    // The sign is tested while the number is still signed, ahead of the conversion to quint64.
    // Both members are assigned after all checks, so a refused archive leaves the object
    // unchanged.
    if (!path.isString() || !isAcceptablePath(path.toString()) || type < 0 || !isKnownType(quint64(type))) {
        coder.failWithError(badEntry(QStringLiteral("path or type out of range")));
        return false;
    }
    path_ = path.toString();
    type_ = quint64(type);
    return true;
}

QVariantMap ComVantorel_FerloAppSweepEntry::toWire() const
{
    // The type is wrapped explicitly as quint64 because Qt picks the D-Bus type from the variant's
    // own type, and "t" is the unsigned 64-bit one.
    return {{pathKey, path_}, {typeKey, QVariant::fromValue<quint64>(type_)}, {suggestedKey, suggested_}};
}

FerloAppSweepEntryPtr ComVantorel_FerloAppSweepEntry::fromWire(const platform::Dictionary& wire, platform::Error* error)
{
    const platform::Value path = wire.value(pathKey);
    const platform::Value type = wire.value(typeKey);
    if (!path.isString() || !isAcceptablePath(path.toString())) {
        platform::fail(error, badEntry(QStringLiteral("no absolute path")));
        return nullptr;
    }
    if (!type.isInteger() || type.toInteger() < 0 || !isKnownType(quint64(type.toInteger()))) {
        platform::fail(error, badEntry(QStringLiteral("unknown type")));
        return nullptr;
    }
    auto entry = appSweepEntryWithPath(path.toString(), quint64(type.toInteger()));
    const platform::Value suggested = wire.value(suggestedKey);
    // Unlike path and type, this flag is optional: when it is missing or not a boolean the entry
    // is still accepted and offered checked.
    entry->suggested_ = suggested.isBool() ? suggested.toBool() : true;
    return entry;
}
