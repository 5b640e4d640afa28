#pragma once

#include "pane/common/popover/EditorController.h"

#include <QPlainTextEdit>
#include <QPointer>

// Edits a rule's free-text note in a popover at the sheet's note button.
// The editor keeps no text of its own: its value is the text view's.
class ComVantorel_FerloRuleNoteEditor : public ComVantorel_FerloEditorController {
    Q_OBJECT

public:
    using ComVantorel_FerloEditorController::ComVantorel_FerloEditorController;

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    QString text() const;
    QPlainTextEdit* textView() const { return textView_; }

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;

private:
    QPointer<QPlainTextEdit> textView_;
};
