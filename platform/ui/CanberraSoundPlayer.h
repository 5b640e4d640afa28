#pragma once

#include "platform/ui/SoundPlayer.h"

struct ca_context;

namespace platform::ui {

// Plays sounds through libcanberra, which finds event sounds in the
// freedesktop sound theme the desktop names and hands them to the sound
// server. Its context is opened at the first sound, so that an editor never
// playing one never reaches the sound server.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer() = default;
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    bool play(const QString& sound, QString* error = nullptr) override;

private:
    ca_context* context_ = nullptr;
};

} // namespace platform::ui
