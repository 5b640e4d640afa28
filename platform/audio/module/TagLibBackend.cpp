// The audio module's backend: every call into TagLib that the programs make.

#include "platform/audio/AudioBackend.h"

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

#include <unistd.h>

namespace platform {

namespace {

QString text(const TagLib::String& string)
{
    return QString::fromStdString(string.to8Bit(true));
}

void readProperties(const TagLib::AudioProperties& properties, AudioBackend::Facts* facts)
{
    facts->hasProperties = true;
    facts->lengthMilliseconds = properties.lengthInMilliseconds();
    facts->kilobitsPerSecond = properties.bitrate();
    facts->sampleRate = properties.sampleRate();
    facts->channels = properties.channels();
}

void readTag(const TagLib::Tag& tag, const TagLib::PropertyMap& properties, AudioBackend::Facts* facts)
{
    facts->hasTag = true;
    facts->title = text(tag.title());
    facts->artist = text(tag.artist());
    facts->album = text(tag.album());
    facts->genre = text(tag.genre());
    facts->comment = text(tag.comment());
    if (const auto composers = properties.find("COMPOSER"); composers != properties.end()) {
        facts->hasComposers = true;
        for (const TagLib::String& name : composers->second)
            facts->composers.append(text(name));
    }
    facts->year = tag.year();
    facts->track = tag.track();
}

class TagLibBackend final : public AudioBackend {
public:
    bool read(int descriptor, Facts* facts) const override
    {
        try {
            TagLib::FileStream stream(descriptor, true);
            if (!stream.isOpen()) {
                ::close(descriptor);
                return false;
            }
            const TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
            if (ref.isNull())
                return false;
            if (const TagLib::AudioProperties* properties = ref.audioProperties())
                readProperties(*properties, facts);
            if (const TagLib::Tag* tag = ref.tag())
                readTag(*tag, ref.file()->properties(), facts);
            return true;
        } catch (...) {
            return false;
        }
    }
};

} // namespace

} // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::AudioBackend* ferloAudioBackend()
{
    static const platform::TagLibBackend backend;
    return &backend;
}
