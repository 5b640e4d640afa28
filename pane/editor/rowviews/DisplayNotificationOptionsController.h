#pragma once

#include "pane/common/pickers/OpenPanel.h"
#include "platform/core/Value.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/SoundPlayer.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;

// The sound of a notification action ("soundName"), shown in the row's
// options popover: "none" (the empty string), "Default Sound" (the sound
// theme's "message-new-instant"), the sound files installed on the system,
// the user's own sound files (ComVantorel_PemmetSystemInfo's
// systemSoundPaths and customSoundPaths, each file by its name, the value
// its full path), and "Other…", which picks any sound file.
//
// The sound files are listed off the main thread when the panel is made:
// until they arrive (soundsListed) the pop-up offers none, the default and
// the stored sound.
//
// A stored sound that is none of the listed ones (a file picked earlier,
// a name of the theme) shows as an item of its own and can be chosen again;
// a sound file that is gone shows disabled. Either stays stored as it was
// until the user picks another sound: the panel writes the dictionary it
// is given in place, and only on a choice. A chosen sound plays once
// through the panel's player (none until one is given).
class ComVantorel_FerloDisplayNotificationOptionsController : public QWidget {
    Q_OBJECT

public:
    struct SoundLists {
        QStringList system;
        QStringList custom;
    };
    // The value of the "Other…" item: no sound is an integer.
    static constexpr int chooseFileValue = 1;

    explicit ComVantorel_FerloDisplayNotificationOptionsController(platform::Dictionary options,
                                                                   QWidget* parent = nullptr);

    // The pop-up's items with `current` (a stored "soundName") among them.
    static platform::ui::MenuModel soundMenu(const QString& current, const SoundLists& lists = {});

    QComboBox* soundPopUp() const { return soundPopUp_; }
    void setSoundPlayer(std::shared_ptr<platform::ui::SoundPlayer> player) { player_ = std::move(player); }
    // How "Other…" asks for a file (the real panel unless set).
    void setPanelRunner(ComVantorel_FerloOpenPanel::Runner runner) { runPanel_ = std::move(runner); }
    // Whether the sound files are still being listed.
    bool isListing() const { return listing_; }

signals:
    void changed();
    // The sound files were listed and are offered.
    void soundsListed();

private:
    void listSounds();
    void showSounds();
    void soundChosen();
    void chooseFile();
    void choose(const QString& sound);

    platform::Dictionary options_;
    QComboBox* soundPopUp_ = nullptr;
    std::shared_ptr<platform::ui::SoundPlayer> player_;
    ComVantorel_FerloOpenPanel::Runner runPanel_ = &ComVantorel_FerloOpenPanel::run;
    SoundLists lists_;
    bool listing_ = false;
};
