#pragma once

#include "pane/common/pickers/PickerContext.h"
#include "platform/core/Value.h"

#include <QPointer>
#include <QWidget>

class ComVantorel_FerloAbstractFilePatternEditorController;
class ComVantorel_FerloTokenField;
class QLabel;

// The value page of an action that names another item by a file specifier
// (retarget): the folder's name (shortened in the middle when long, whole
// in its tool tip), then the name pattern in a token field
// that a click (or Enter or Space) opens the file pattern editor over, with
// the folder pop-up beside the pattern. Closing the editor with another
// specifier shows it and announces edited(); the area stores it.
//
// The editor is made on the first click and kept; it gets the sheet's
// pickers, the token menus and the attribute picker as the name pattern
// editors do.
class ComVantorel_FerloFileSpecifierPage : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFileSpecifierPage(QWidget* parent = nullptr);

    void setPickerContext(const ComVantorel_FerloPickerContext& context) { context_ = context; }
    // The abstract folders the pop-up offers besides the sheet's recent ones.
    void setQuickFolders(const QList<platform::Value>& folders) { quickFolders_ = folders; }
    // The folder whose volume names the example's source folder.
    void setCurrentFolder(const QString& path) { currentFolder_ = path; }

    // Shows `held` (a file specifier; anything else shows an empty one).
    void setSpecifier(const platform::Value& held);
    platform::Value specifier() const { return specifier_; }
    // The value in words: the folder and the pattern's display text.
    QString displayText() const;

    // Opens the editor over the pattern field.
    void edit();

    ComVantorel_FerloTokenField* patternField() const { return patternField_; }
    QLabel* folderLabel() const { return folderLabel_; }
    // Made on the first edit(); null before.
    ComVantorel_FerloAbstractFilePatternEditorController* editor() const { return editor_; }

signals:
    void edited();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeEditor();
    void showFolderText();

    QLabel* folderLabel_ = nullptr;
    ComVantorel_FerloTokenField* patternField_ = nullptr;
    ComVantorel_FerloAbstractFilePatternEditorController* editor_ = nullptr;
    ComVantorel_FerloPickerContext context_;
    QList<platform::Value> quickFolders_;
    QString currentFolder_;
    platform::Value specifier_;
    // The folder as the row names it, whole (the label may show it shortened).
    QString folderText_;
};
