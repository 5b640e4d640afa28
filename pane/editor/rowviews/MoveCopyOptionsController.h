#pragma once

#include "pane/editor/rows/ActionController.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

// The options of an action whose destination is a folder, a server or a
// folder pattern, shown in the row's options popover: what happens when
// the destination holds an item of the same name ("replaceExisting": 0
// keeps both, 1 replaces, 2 keeps the existing one), whether duplicates go
// to the Trash ("throwAwayDupes") and which folder structure is made again
// at the destination ("keepFolderStructure": 0 none, else the structure).
//
// The panel edits the dictionary it is given in place, and only what the
// user changes: keys it does not show, or shows but the user leaves alone,
// stay as they were. Missing keys show as 0 / off.
class ComVantorel_FerloMoveCopyOptionsController : public QWidget {
    Q_OBJECT

public:
    ComVantorel_FerloMoveCopyOptionsController(platform::Dictionary options,
                                          const ComVantorel_FerloActionController::MoveCopyShape& shape,
                                          QWidget* parent = nullptr);

    // One item per same-name choice, its value the mode stored.
    QComboBox* sameNamePopUp() const { return sameNamePopUp_; }
    QCheckBox* duplicatesBox() const { return duplicatesBox_; }
    QCheckBox* structureBox() const { return structureBox_; }
    QComboBox* structurePopUp() const { return structurePopUp_; }

signals:
    void changed();

private:
    void build(const ComVantorel_FerloActionController::MoveCopyShape& shape);
    void showOptions();
    void writeStructure();

    platform::Dictionary options_;
    QLabel* sameNameLabel_ = nullptr;
    QComboBox* sameNamePopUp_ = nullptr;
    QCheckBox* duplicatesBox_ = nullptr;
    QCheckBox* structureBox_ = nullptr;
    QComboBox* structurePopUp_ = nullptr;
};
