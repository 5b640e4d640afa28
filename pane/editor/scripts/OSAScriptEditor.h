#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// The editor of an embedded JavaScript (or AppleScript) script, shown in the
// options popover of its row: how to write the handler's body, the body,
// the outcome of the last check, the "Compile" button and the button that
// opens the script's attribute list. It knows nothing of scripts: its pop-up
// controller fills it and reads it.
class ComVantorel_FerloOSAScriptEditor : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloOSAScriptEditor(QWidget* parent = nullptr);

    QPlainTextEdit* scriptView() const { return scriptView_; }
    QLabel* statusField() const { return status_; }
    QLabel* instructionField() const { return instruction_; }
    QToolButton* compileButton() const { return compileButton_; }
    QToolButton* optionsButton() const { return optionsButton_; }
    QToolButton* helpButton() const { return helpButton_; }

    QString body() const;
    // Shows `body` without announcing an edit.
    void setBody(const QString& body);
    void setInstruction(const QString& richText);
    // An empty message clears the status; with one and `select`, the part
    // of the body from `location`, `length` characters long, is selected and
    // scrolled to (not while the user types: the cursor stays).
    void showStatus(const QString& message, bool select, qsizetype location = 0, qsizetype length = 0);

signals:
    void edited();
    void compileRequested();
    void attributesRequested();
    void helpRequested();

private:
    QPlainTextEdit* scriptView_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* instruction_ = nullptr;
    QToolButton* compileButton_ = nullptr;
    QToolButton* optionsButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    bool filling_ = false;
};
