#include "platform/files/VolumeMark.h"

#include "platform/files/NativePath.h"
#include "platform/files/Volume.h"

#include <sys/stat.h>

namespace platform {

namespace {

const QString mountPointKey = QStringLiteral("Mount Point");
const QString typeKey = QStringLiteral("File System");
const QString sourceKey = QStringLiteral("Source");
const QString uuidKey = QStringLiteral("UUID");
const QString isMountPointKey = QStringLiteral("Is Mount Point");

// A source naming a device node (or an image file) is renamed at each attach.
bool namesDevice(const QString& source)
{
    return source.startsWith(QLatin1Char('/'));
}

VolumeMark::Verdict away(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return VolumeMark::Verdict::away;
}

} // namespace

std::optional<VolumeMark> VolumeMark::read(const QString& folder, const std::optional<MountTable>& table)
{
    const QByteArray native = NativePath::encode(folder);
    struct stat self;
    struct stat parent;
    if (::stat(native.constData(), &self) != 0 || !S_ISDIR(self.st_mode)
        || ::stat((native + "/..").constData(), &parent) != 0)
        return std::nullopt;
    VolumeMark mark;
    // The root folder of the system is its own parent: a mount point all the same.
    mark.folderIsMountPoint = self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
    if (!table)
        return mark;
    const std::optional<Volume> volume = Volume::containingPath(folder, *table, nullptr);
    if (!volume)
        return mark;
    mark.mountPoint = volume->mountPoint();
    mark.filesystemType = volume->filesystemType();
    mark.source = volume->entry().source;
    mark.uuid = volume->filesystemUuid();
    return mark;
}

std::optional<VolumeMark> VolumeMark::fromDictionary(const Value& stored)
{
    if (!stored.isDictionary())
        return std::nullopt;
    const Dictionary dictionary = stored.toDictionary();
    const Value& mountPoint = dictionary.value(mountPointKey);
    if (!mountPoint.isString())
        return std::nullopt;
    VolumeMark mark;
    mark.mountPoint = mountPoint.toString();
    mark.filesystemType = dictionary.value(typeKey).toString();
    mark.source = dictionary.value(sourceKey).toString();
    mark.uuid = dictionary.value(uuidKey).toString();
    mark.folderIsMountPoint = dictionary.value(isMountPointKey).toBool();
    return mark;
}

Dictionary VolumeMark::toDictionary() const
{
    Dictionary dictionary;
    dictionary.setValue(mountPointKey, mountPoint);
    dictionary.setValue(typeKey, filesystemType);
    dictionary.setValue(sourceKey, source);
    if (!uuid.isEmpty())
        dictionary.setValue(uuidKey, uuid);
    dictionary.setValue(isMountPointKey, folderIsMountPoint);
    return dictionary;
}

VolumeMark::Verdict VolumeMark::compare(const VolumeMark& recorded, const VolumeMark& now, QString* why)
{
    if (recorded.folderIsMountPoint && !now.folderIsMountPoint)
        return away(why, QStringLiteral("the folder was a mount point and no longer is"));
    // A side without the table's part cannot tell more.
    if (recorded.mountPoint.isEmpty() || now.mountPoint.isEmpty())
        return Verdict::same;
    if (recorded.mountPoint != now.mountPoint)
        return away(why, QStringLiteral("it stood on the volume mounted at %1 and now stands on the one at %2")
                             .arg(recorded.mountPoint, now.mountPoint));
    if (recorded.filesystemType != now.filesystemType)
        return away(why, QStringLiteral("its volume was of type %1 and the one mounted there now is of type %2")
                             .arg(recorded.filesystemType, now.filesystemType));
    if (!recorded.uuid.isEmpty() && !now.uuid.isEmpty()) {
        if (recorded.uuid == now.uuid)
            return Verdict::same;
        if (why)
            *why = QStringLiteral("its volume was the file system %1 and the one mounted there now is %2")
                       .arg(recorded.uuid, now.uuid);
        return Verdict::otherAtSamePlace;
    }
    if (recorded.source != now.source && !namesDevice(recorded.source) && !namesDevice(now.source))
        return away(why, QStringLiteral("its volume was mounted from %1 and the one mounted there now from %2")
                             .arg(recorded.source, now.source));
    return Verdict::same;
}

} // namespace platform
