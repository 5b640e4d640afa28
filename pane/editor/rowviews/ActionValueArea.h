#pragma once

#include "pane/common/pickers/PickerContext.h"

#include <QStackedWidget>
#include <QString>

class ComVantorel_FerloActionController;
class ComVantorel_FerloAppPopUpController;
class ComVantorel_FerloFileSpecifierPage;
class ComVantorel_FerloFilenamePatternEditorController;
class ComVantorel_FerloRowTagField;
class ComVantorel_FerloTokenField;
class ComVantorel_FerloScriptValuePage;
class QComboBox;
class QLabel;
class QLineEdit;

namespace platform::ui {
class ColorLabelPicker;
class ValueDisplay;
} // namespace platform::ui

// The value area of an action row: one page of controls per kind of value,
// the page of the kind's value type shown, each edit going straight into
// the row's value state and announced with edited(); showValue() puts the
// state into the controls without announcing anything.
//
// Pages by value type (pageName()):
//   absent, "", "none"          "Blank"    nothing
//   "color"                     "Color"    the colour label picker
//   "string", "array string"    "Field"    a text field (words between commas)
//   "array"                     "PopUp"    the entry's display values
//   "folder"                    "Folder"   the folder pop-up: the sheet's recent
//                                          folders, the abstract ones, "Other…",
//                                          "Relocate Folder…"
//   "application"               "Application" the application pop-up
//   "url"                       "Server"   the server pop-up (the helper's panel)
//   "item or pattern"           "FileSpecifier" the folder and the name
//                                          pattern of a file specifier; a
//                                          click opens the file pattern
//                                          editor (ComVantorel_FerloFileSpecifierPage)
//   "file pattern", "folder pattern", "comment pattern", "message pattern"
//                               "Pattern"  the pattern in a token field that
//                                          a click (or Enter or Space) opens
//                                          its pattern editor over; OK of the
//                                          editor writes the pattern back
//   "tags"                      "Tags"     the tag field (made on first show);
//                                          "Any Existing Tags" for a removal
//   "javascript", "shellscript" "Script"   the script pop-up and "Edit script"
//                                          (made on first show)
//   "item or pattern"   "FileSpecifier"    the folder pop-up and the pattern
//                                          (made on first show)
//   other objects               "Display"  the value, read-only, until their
//                                          editors exist
// Controls that always hold a value (a list, a colour, an application)
// write what they show into the state when shown, so that what the row
// shows is what it builds. A stored value missing from its pop-up's lists
// joins them (the pop-up sees to it), so that it shows as itself. Each page leads with the entry's
// "Value Label" when it has one.
//
// The controller must outlive the area.
class ComVantorel_FerloActionValueArea : public QStackedWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloActionValueArea(ComVantorel_FerloActionController& row, QWidget* parent = nullptr);

    // What the pickers share with the rest of the sheet; until it is given,
    // the area's pop-ups keep lists of their own and run real panels.
    void setPickerContext(const ComVantorel_FerloPickerContext& context);
    const ComVantorel_FerloPickerContext& pickerContext() const { return context_; }

    // Shows the page of the row's value type holding the state.
    void showValue();
    QString pageName() const;
    // The value as a short text after its label, for the row's accessible title.
    QString valueText() const;
    // Names every control of the area after its row.
    void setRowTitle(const QString& rowTitle);

    platform::ui::ColorLabelPicker* colorPicker() const { return colorPicker_; }
    QLineEdit* textField() const { return textField_; }
    QComboBox* listPopUp() const { return listPopUp_; }
    QComboBox* folderPopUp() const { return folderPopUp_; }
    QComboBox* appPopUp() const { return appPopUp_; }
    QComboBox* serverPopUp() const { return serverPopUp_; }
    ComVantorel_FerloFolderPopUpController* folderPicker() const { return folderPicker_; }
    ComVantorel_FerloAppPopUpController* appPicker() const { return appPicker_; }
    ComVantorel_FerloRemoteURLPopUpController* serverPicker() const { return serverPicker_; }
    platform::ui::ValueDisplay* valueDisplay() const { return display_; }
    // Made the first time a script shows; null before.
    ComVantorel_FerloScriptValuePage* scriptPage() const { return scriptPage_; }
    // The pattern page's field, made for the token class of the value type shown.
    ComVantorel_FerloTokenField* patternField() const { return patternField_; }
    // The editor of the pattern shown, made on the first click and kept
    // while the value type stays; null before.
    ComVantorel_FerloFilenamePatternEditorController* patternEditor() const { return patternEditor_; }
    // The tags page's field, made when the page is first shown; null before.
    ComVantorel_FerloRowTagField* tagField() const { return tagField_; }
    // Opens the pattern editor over the pattern field.
    void editPattern();
    // The folder whose volume the editors' examples name.
    void setCurrentFolder(const QString& path) { currentFolder_ = path; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the value.
    void edited();

private:
    QWidget* makePage(const QString& name, const QList<QWidget*>& controls, bool fills);
    void buildPages();
    void connectControls();
    QComboBox* bindPicker(ComVantorel_FerloPopUpController& picker);
    void showHeld(platform::ui::ValueDisplay& display);
    void showApplication();
    void mergeReferencedApps();
    void showScript();
    void takePicked(const ComVantorel_FerloPopUpController& picker);
    void showPattern(const QString& valueType);
    void makePatternEditor(const QString& valueType);
    void showTags();
    void showFileSpecifier();
    void readList();
    void announce();
    QString controlText() const;

    ComVantorel_FerloActionController& row_;
    ComVantorel_FerloPickerContext context_;
    platform::ui::ColorLabelPicker* colorPicker_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QComboBox* listPopUp_ = nullptr;
    ComVantorel_FerloFolderPopUpController* folderPicker_ = nullptr;
    ComVantorel_FerloAppPopUpController* appPicker_ = nullptr;
    ComVantorel_FerloRemoteURLPopUpController* serverPicker_ = nullptr;
    QComboBox* folderPopUp_ = nullptr;
    QComboBox* appPopUp_ = nullptr;
    QComboBox* serverPopUp_ = nullptr;
    platform::ui::ValueDisplay* display_ = nullptr;
    QWidget* patternPage_ = nullptr;
    ComVantorel_FerloTokenField* patternField_ = nullptr;
    ComVantorel_FerloFilenamePatternEditorController* patternEditor_ = nullptr;
    QString patternType_;
    QWidget* tagsPage_ = nullptr;
    ComVantorel_FerloRowTagField* tagField_ = nullptr;
    QWidget* fileSpecifierPage_ = nullptr;
    ComVantorel_FerloFileSpecifierPage* fileSpecifier_ = nullptr;
    QString currentFolder_;
    ComVantorel_FerloScriptValuePage* scriptPage_ = nullptr;
    QList<QLabel*> labels_;
    bool filling_ = false;
};
