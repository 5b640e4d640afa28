#pragma once

#include "pane/common/pickers/AppPopUpController.h"
#include "pane/common/pickers/FolderPopUpController.h"
#include "pane/common/pickers/RemoteURLPopUpController.h"
#include "pane/common/pickers/SpotlightAttributeController.h"
#include "pane/common/pickers/SpotlightKindPicker.h"
#include "pane/common/pickers/SpotlightKindPopUpController.h"

#include "platform/ui/MotionSetting.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QPushButton;

namespace pickerstest {

// Every pop-up picker bound to its button, with realistic lists, and the
// kind and attribute pickers (with cached lists) ready to open on their
// buttons: what the screenshots show and the Tab walk goes through.
class PickerGallery : public QWidget {
public:
    PickerGallery();
    ~PickerGallery() override;

    void openAttributePicker();
    void openKindPicker();

private:
    QTemporaryDir root_;
    platform::ui::MotionSetting stillMotion_;
    std::shared_ptr<ComVantorel_FerloListPickerController::Cache> cache_;
    ComVantorel_FerloFolderPopUpController folders_;
    ComVantorel_FerloAppPopUpController apps_;
    std::unique_ptr<ComVantorel_FerloSpotlightKindPicker> kindPicker_;
    std::unique_ptr<ComVantorel_FerloSpotlightKindPopUpController> kinds_;
    ComVantorel_FerloRemoteURLPopUpController servers_{{}};
    std::unique_ptr<ComVantorel_FerloSpotlightAttributeController> attributes_;
    QWidget* kindButton_ = nullptr;
    QPushButton* attributeButton_ = nullptr;
};

} // namespace pickerstest
