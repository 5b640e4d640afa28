#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
namespace platform::ui {
class TiledView;
}

// The rule editor's window: the folder the rule belongs to, the rule's
// name and note button, how the conditions combine, the condition rows and
// the action rows, and Help, Cancel and OK. It grows with its rows up to
// the height its screen has room for, then scrolls the rule inside; the
// user may widen it but never makes it taller or shorter. Its parent
// window never moves.
//
// A popover over the sheet that needs more room than the sheet has (an
// editor opened on a short rule) makes it grow, up to the same limit, and
// the sheet keeps that room until it ends.
//
// Escape and the window's close button ask for a cancel (cancelRequested)
// and Enter presses OK (okRequested); the owner decides whether the sheet
// ends, with finish().
class ComVantorel_FerloRuleSheet : public QDialog {
    Q_OBJECT

public:
    static inline const QString objectNameOfSheet = QStringLiteral("FerloRuleEditor");

    explicit ComVantorel_FerloRuleSheet(QWidget* window);

    QLabel* folderLabel() const { return folderLabel_; }
    // The folder's icon beside its name.
    QLabel* folderIcon() const { return folderIcon_; }
    QLineEdit* nameField() const { return nameField_; }
    QToolButton* noteButton() const { return noteButton_; }
    QComboBox* operatorPopUp() const { return operatorPopUp_; }
    platform::ui::TiledView* conditionView() const { return conditionView_; }
    platform::ui::TiledView* actionView() const { return actionView_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    QPushButton* helpButton() const { return helpButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* okButton() const { return okButton_; }

    // The tallest the sheet may be: its screen's room less the parent's
    // title bar (1024 without a screen).
    int maximumSheetHeight() const;
    // Sets the height the rows ask for, within maximumSheetHeight().
    void fitToContent();
    // Places the preview's button, badge and message below the actions,
    // above Help, Cancel and OK, and in that place in the Tab order; the
    // sheet takes `bar`.
    void setPreviewBar(QWidget* bar);
    // Shows the note button as holding a note or not.
    void setNoteHighlighted(bool highlighted);
    // Ends the sheet with `code` (QDialog::Accepted or Rejected).
    void finish(int code);
    // Dismisses every editor still open over the sheet (the popovers
    // opened from one before it), so that each hands its value to its row
    // at once: what OK reads is what the user last saw.
    void endOpenEditors();

    void reject() override;

protected:
    bool event(QEvent* event) override;

signals:
    void cancelRequested();
    void okRequested();

private:
    QWidget* makeHeader();
    QWidget* makeConditionHeader();
    QWidget* makeButtons();

    QLabel* folderLabel_ = nullptr;
    QLabel* folderIcon_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QToolButton* noteButton_ = nullptr;
    QComboBox* operatorPopUp_ = nullptr;
    QWidget* conditionHeader_ = nullptr;
    platform::ui::TiledView* conditionView_ = nullptr;
    platform::ui::TiledView* actionView_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* rule_ = nullptr;
    QWidget* buttons_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    bool finishing_ = false;
    // The least size the open popovers need, as they last asked.
    QSize popoverRoom_;
};
