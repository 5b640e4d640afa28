#pragma once

#include "platform/core/Value.h"

#include <QStringList>

namespace platform {

class ContentFile;

// The metadata attributes of a sound (or the sound of a film), read by
// TagLib, which finds the format from the content itself:
// - kMDItemDurationSeconds, kMDItemAudioBitRate (bits per second),
//   kMDItemAudioSampleRate (Hz), kMDItemAudioChannelCount;
// - kMDItemTitle, kMDItemAuthors (the artist), kMDItemAlbum,
//   kMDItemMusicalGenre, kMDItemComment, kMDItemComposer,
//   kMDItemRecordingYear, kMDItemAudioTrackNumber.
// A format TagLib does not know gives no value.
class AudioAttributes {
public:
    static const QStringList& attributes();

    static void read(const ContentFile& file, Dictionary* values);
};

} // namespace platform
