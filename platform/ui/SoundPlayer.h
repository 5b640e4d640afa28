#pragma once

#include <QString>

namespace platform::ui {

// Plays a short sound once, without waiting for it: an event sound of the
// desktop's sound theme by its name ("message-new-instant"), or a sound file
// by its absolute path. Editors that let the user pick a sound play it
// through one of these, so that tests put a recording one in.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // False with `*error` set when the sound could not be started (no sound
    // system, an unknown name, an unreadable file); an empty sound is none.
    virtual bool play(const QString& sound, QString* error = nullptr) = 0;
};

} // namespace platform::ui
