#pragma once

#include <QWidget>

class ComVantorel_PemmetSyntaxHighlighter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The editor of an embedded shell script, shown in the options popover of
// its row: the interpreter's path (completing paths, case-sensitively, as
// Linux names files), how the script gets the file, and the script,
// coloured for its interpreter. Its pop-up controller fills and reads it.
class ComVantorel_FerloShellScriptEditor : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloShellScriptEditor(QWidget* parent = nullptr);

    QLineEdit* shellField() const { return shellField_; }
    QPlainTextEdit* scriptView() const { return scriptView_; }
    QLabel* instructionField() const { return instruction_; }
    ComVantorel_PemmetSyntaxHighlighter* highlighter() const { return highlighter_; }
    QToolButton* helpButton() const { return helpButton_; }

    QString shell() const;
    QString scriptText() const;
    // Shows a script without announcing an edit.
    void setScript(const QString& shell, const QString& text);
    void setInstruction(const QString& richText);
    // A shell that cannot be found reads in the error colour.
    void setShellFound(bool found);

signals:
    void edited();
    // The interpreter changed (typed or completed).
    void shellEdited();
    void helpRequested();

private:
    QLineEdit* shellField_ = nullptr;
    QPlainTextEdit* scriptView_ = nullptr;
    QLabel* instruction_ = nullptr;
    ComVantorel_PemmetSyntaxHighlighter* highlighter_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    bool filling_ = false;
};
