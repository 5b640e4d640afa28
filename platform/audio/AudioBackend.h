#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// What the audio module (libferloaudio.so, built from module/) does with
// TagLib: TagLib binds some 2,000 symbols when it loads, which every start of
// every program that links the metadata readers would pay for although few
// runs meet a sound; so the code that calls TagLib lives in a module that
// AudioLibrary opens on first use, and only Qt and standard types cross.
class AudioBackend {
public:
    struct Facts {
        bool hasProperties = false;
        int lengthMilliseconds = 0;
        int kilobitsPerSecond = 0;
        int sampleRate = 0;
        int channels = 0;

        bool hasTag = false;
        QString title, artist, album, genre, comment;
        bool hasComposers = false;
        QStringList composers;
        unsigned year = 0;
        unsigned track = 0;
    };

    virtual ~AudioBackend() = default;

    // Reads the sound behind `descriptor`, which the call takes over and
    // closes; false for a format TagLib does not know or cannot read.
    // Nothing thrown inside comes out.
    virtual bool read(int descriptor, Facts* facts) const = 0;
};

// The one symbol the module exports: answers its backend, which lives as
// long as the process.
using AudioBackendFactory = const AudioBackend* (*)();
inline constexpr char audioBackendFactoryName[] = "ferloAudioBackend";
inline constexpr char audioModuleName[] = "libferloaudio.so";

} // namespace platform
