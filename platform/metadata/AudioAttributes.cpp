#include "platform/metadata/AudioAttributes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/MetadataValues.h"

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QString text(const TagLib::String& string)
{
    return QString::fromStdString(string.to8Bit(true));
}

void readProperties(const TagLib::AudioProperties& properties, Dictionary* values)
{
    if (properties.lengthInMilliseconds() > 0)
        values->setValue(QStringLiteral("kMDItemDurationSeconds"), properties.lengthInMilliseconds() / 1000.0);
    if (properties.bitrate() > 0)
        values->setValue(QStringLiteral("kMDItemAudioBitRate"), qint64(properties.bitrate()) * 1000);
    if (properties.sampleRate() > 0)
        values->setValue(QStringLiteral("kMDItemAudioSampleRate"), qint64(properties.sampleRate()));
    if (properties.channels() > 0)
        values->setValue(QStringLiteral("kMDItemAudioChannelCount"), qint64(properties.channels()));
}

void readTag(const TagLib::Tag& tag, const TagLib::PropertyMap& properties, Dictionary* values)
{
    MetadataValues::setText(values, QStringLiteral("kMDItemTitle"), text(tag.title()));
    MetadataValues::setTexts(values, QStringLiteral("kMDItemAuthors"), {text(tag.artist())});
    MetadataValues::setText(values, QStringLiteral("kMDItemAlbum"), text(tag.album()));
    MetadataValues::setText(values, QStringLiteral("kMDItemMusicalGenre"), text(tag.genre()));
    MetadataValues::setText(values, QStringLiteral("kMDItemComment"), text(tag.comment()));
    if (const auto composers = properties.find("COMPOSER"); composers != properties.end()) {
        QStringList names;
        for (const TagLib::String& name : composers->second)
            names.append(text(name));
        MetadataValues::setText(values, QStringLiteral("kMDItemComposer"), names.join(QStringLiteral(", ")));
    }
    if (tag.year() > 0)
        values->setValue(QStringLiteral("kMDItemRecordingYear"), qint64(tag.year()));
    if (tag.track() > 0)
        values->setValue(QStringLiteral("kMDItemAudioTrackNumber"), qint64(tag.track()));
}

} // namespace

const QStringList& AudioAttributes::attributes()
{
    static const QStringList names = {
        QStringLiteral("kMDItemDurationSeconds"), QStringLiteral("kMDItemAudioBitRate"),
        QStringLiteral("kMDItemAudioSampleRate"), QStringLiteral("kMDItemAudioChannelCount"),
        QStringLiteral("kMDItemTitle"),           QStringLiteral("kMDItemAuthors"),
        QStringLiteral("kMDItemAlbum"),           QStringLiteral("kMDItemMusicalGenre"),
        QStringLiteral("kMDItemComment"),         QStringLiteral("kMDItemComposer"),
        QStringLiteral("kMDItemRecordingYear"),   QStringLiteral("kMDItemAudioTrackNumber"),
    };
    return names;
}

void AudioAttributes::read(const ContentFile& file, Dictionary* values)
{
    // TagLib's stream closes what it is given: a duplicate of our descriptor,
    // so that it reads the file we opened, read-only.
    const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    Dictionary found;
    try {
        TagLib::FileStream stream(fd, true);
        if (!stream.isOpen()) {
            ::close(fd);
            return;
        }
        const TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
        if (ref.isNull())
            return;
        if (const TagLib::AudioProperties* properties = ref.audioProperties())
            readProperties(*properties, &found);
        if (const TagLib::Tag* tag = ref.tag())
            readTag(*tag, ref.file()->properties(), &found);
    } catch (...) {
        return;
    }
    for (const auto& [name, value] : found)
        values->setValue(name, value);
}

} // namespace platform
