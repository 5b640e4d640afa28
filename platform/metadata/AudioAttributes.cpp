#include "platform/metadata/AudioAttributes.h"

#include "platform/metadata/ContentFile.h"
#include "platform/metadata/MetadataValues.h"

#include "platform/audio/AudioLibrary.h"

#include <fcntl.h>

namespace platform {

namespace {

void readProperties(const AudioBackend::Facts& facts, Dictionary* values)
{
    if (facts.lengthMilliseconds > 0)
        values->setValue(QStringLiteral("kMDItemDurationSeconds"), facts.lengthMilliseconds / 1000.0);
    if (facts.kilobitsPerSecond > 0)
        values->setValue(QStringLiteral("kMDItemAudioBitRate"), qint64(facts.kilobitsPerSecond) * 1000);
    if (facts.sampleRate > 0)
        values->setValue(QStringLiteral("kMDItemAudioSampleRate"), qint64(facts.sampleRate));
    if (facts.channels > 0)
        values->setValue(QStringLiteral("kMDItemAudioChannelCount"), qint64(facts.channels));
}

void readTag(const AudioBackend::Facts& facts, Dictionary* values)
{
    MetadataValues::setText(values, QStringLiteral("kMDItemTitle"), facts.title);
    MetadataValues::setTexts(values, QStringLiteral("kMDItemAuthors"), {facts.artist});
    MetadataValues::setText(values, QStringLiteral("kMDItemAlbum"), facts.album);
    MetadataValues::setText(values, QStringLiteral("kMDItemMusicalGenre"), facts.genre);
    MetadataValues::setText(values, QStringLiteral("kMDItemComment"), facts.comment);
    if (facts.hasComposers)
        MetadataValues::setText(values, QStringLiteral("kMDItemComposer"), facts.composers.join(QStringLiteral(", ")));
    if (facts.year > 0)
        values->setValue(QStringLiteral("kMDItemRecordingYear"), qint64(facts.year));
    if (facts.track > 0)
        values->setValue(QStringLiteral("kMDItemAudioTrackNumber"), qint64(facts.track));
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
    const AudioBackend* backend = AudioLibrary::backend(nullptr);
    if (!backend)
        return;
    // TagLib's stream closes what it is given: a duplicate of our descriptor,
    // so that it reads the file we opened, read-only.
    const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    AudioBackend::Facts facts;
    if (!backend->read(fd, &facts))
        return;
    Dictionary found;
    if (facts.hasProperties)
        readProperties(facts, &found);
    if (facts.hasTag)
        readTag(facts, &found);
    for (const auto& [name, value] : found)
        values->setValue(name, value);
}

} // namespace platform
