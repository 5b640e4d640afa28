#pragma once

#include "pane/editor/rowviews/ConditionRowContent.h"
#include "platform/ui/SharedWidthComboBox.h"

class ComVantorel_FerloCompoundCriteriaController;
class QComboBox;
class QLabel;

// A group row's content: the type pop-up ("All", "Any", "None"), the words
// after it and the target pop-up, whose items the group may not test under
// its parents are disabled. In a smart folder, which has no related files
// to test, the target is hidden and the words end without "for".
class ComVantorel_FerloGroupRowContent final : public ComVantorel_FerloConditionRowContent {
    Q_OBJECT

public:
    ComVantorel_FerloGroupRowContent(ComVantorel_FerloCompoundCriteriaController& group, QWidget* parent);

    void setInSmartFolder(bool inSmartFolder) override;
    QString rowTitle() const override;
    void refresh() override;

    void setPickerContext(const ComVantorel_FerloPickerContext& context) override;
    QComboBox* typePopUp() const { return typePopUp_; }
    QLabel* descriptionText() const { return description_; }
    QComboBox* targetPopUp() const { return targetPopUp_; }

private:
    void typeChosen();
    void targetChosen();
    void nameControls();

    ComVantorel_FerloCompoundCriteriaController& group_;
    platform::ui::SharedWidthComboBox* typePopUp_ = nullptr;
    QLabel* description_ = nullptr;
    platform::ui::SharedWidthComboBox* targetPopUp_ = nullptr;
    bool inSmartFolder_ = false;
};
