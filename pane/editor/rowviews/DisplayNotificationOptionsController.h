#pragma once

#include "platform/core/Value.h"
#include "platform/ui/SoundPlayer.h"
#include "platform/ui/MenuModel.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;

// The sound of a notification action ("soundName"), shown in the row's
// options popover: "none" (the empty string), "Default Sound" (the sound
// theme's "message-new-instant") and the other sounds of the freedesktop
// sound theme by name.
//
// A stored sound that is none of these (a sound file that is gone, a name
// of another theme) shows as a disabled item of its own and stays stored
// as it was until the user picks another sound: the panel writes the
// dictionary it is given in place, and only on a choice. A chosen sound
// plays once through the panel's player (none until one is given).
class ComVantorel_FerloDisplayNotificationOptionsController : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloDisplayNotificationOptionsController(platform::Dictionary options, QWidget* parent = nullptr);

    // The sound theme's names offered besides the default, in menu order.
    static const QStringList& themeSoundNames();
    // The pop-up's items with `current` (a stored "soundName") among them.
    static platform::ui::MenuModel soundMenu(const QString& current);

    QComboBox* soundPopUp() const { return soundPopUp_; }
    void setSoundPlayer(std::shared_ptr<platform::ui::SoundPlayer> player) { player_ = std::move(player); }

signals:
    void changed();

private:
    platform::Dictionary options_;
    QComboBox* soundPopUp_ = nullptr;
    std::shared_ptr<platform::ui::SoundPlayer> player_;
};
