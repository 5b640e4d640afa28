#pragma once

#include "pane/tokens/FilenamePatternEditorController.h"

#include <memory>

class ComVantorel_FerloAbstractFileSpecifier;
class ComVantorel_FerloFolderPopUpController;
class QComboBox;

// The name pattern editor for a file specifier (the item a retarget action
// makes the rule act on): a folder pop-up beside the pattern, and a value
// that is a file specifier of the pop-up's folder and the edit field's
// pattern. The owner links the pop-up to the sheet's folders
// (folderPopUpController) before the first run.
//
// The pattern lies over the row's field as in the other pattern editors;
// the pop-up left of it gets at most the room between the window's edge
// and that field, so a long folder name never pushes the popover sideways.
//
// Values travel as a platform::Value holding the specifier in a QVariant.
// Shown, a specifier without a folder shows the first folder of the
// pop-up's list; the row's field is left as it is (it shows the pattern
// only, and the owner writes it when the editor closes).
class ComVantorel_FerloAbstractFilePatternEditorController : public ComVantorel_FerloFilenamePatternEditorController {
    Q_OBJECT

public:
    using SpecifierPtr = std::shared_ptr<ComVantorel_FerloAbstractFileSpecifier>;

    explicit ComVantorel_FerloAbstractFilePatternEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloAbstractFilePatternEditorController() override;

    ComVantorel_FerloFolderPopUpController& folderPopUpController() const { return *folderPicker_; }
    // Made on the first run (null before).
    QComboBox* folderPopUp() const { return folderPopUp_; }

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    // The specifier a value holds; null for any other value.
    static SpecifierPtr specifierOf(const QVariant& value);

protected:
    QWidget* makeView() override;
    void prepForWindow(QWidget* window, QWidget* sourceView) override;

private:
    void showSpecifier();

    ComVantorel_FerloFolderPopUpController* folderPicker_;
    QComboBox* folderPopUp_ = nullptr;
    SpecifierPtr specifier_;
};
