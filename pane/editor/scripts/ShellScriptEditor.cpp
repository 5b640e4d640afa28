/*
 * Lays out the interpreter field, the instruction and the script view, and reports the user's
 * changes to them. Both text fields announce through textChanged, which Qt also emits for text set
 * by code, so setScript() raises filling_ to keep the handlers quiet. The widget does not judge
 * the interpreter itself: whoever listens to shellEdited() supplies the instruction and the found
 * state.
 */
#include "pane/editor/scripts/ShellScriptEditor.h"

#include "pane/editor/scripts/ScriptEditorStyle.h"

#include "platform/ui/SyntaxHighlighter.h"

#include <QCompleter>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

ComVantorel_FerloShellScriptEditor::ComVantorel_FerloShellScriptEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FerloShellScriptEditor"));
    shellField_ = new QLineEdit(this);
    shellField_->setAccessibleName(tr("Interpreter"));
    auto* files = new QFileSystemModel(this);
    files->setRootPath(QStringLiteral("/"));
    files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    auto* completer = new QCompleter(files, this);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    shellField_->setCompleter(completer);
    instruction_ = new QLabel(this);
    instruction_->setWordWrap(true);
    // The text is always read as HTML, so plain text must be escaped before it reaches
    // setInstruction().
    instruction_->setTextFormat(Qt::RichText);
    scriptView_ = new QPlainTextEdit(this);
    scriptView_->setAccessibleName(tr("Script"));
    ComVantorel_FerloScriptEditorStyle::styleScriptView(*scriptView_);
    highlighter_ = new ComVantorel_PemmetSyntaxHighlighter(scriptView_->document());

    auto* form = new QFormLayout;
    form->addRow(tr("Interpreter:"), shellField_);
    helpButton_ = ComVantorel_FerloScriptEditorStyle::makeHelpButton(this);
    auto* help = new QHBoxLayout;
    help->addWidget(helpButton_);
    help->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(instruction_);
    layout->addWidget(scriptView_, 1);
    layout->addLayout(help);

    connect(helpButton_, &QToolButton::clicked, this, &ComVantorel_FerloShellScriptEditor::helpRequested);
    connect(scriptView_, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            emit edited();
    });
    connect(shellField_, &QLineEdit::textChanged, this, [this] {
        if (filling_)
            return;
        // Sent before edited(), so a listener can adapt to the new interpreter before the change
        // is handled as an edit.
        emit shellEdited();
        emit edited();
    });
}

QString ComVantorel_FerloShellScriptEditor::shell() const
{
    return shellField_->text();
}

QString ComVantorel_FerloShellScriptEditor::scriptText() const
{
    return scriptView_->toPlainText();
}

void ComVantorel_FerloShellScriptEditor::setScript(const QString& shell, const QString& text)
{
    // setText() and setPlainText() emit textChanged before they return, so the flag has to span
    // both calls. As shellEdited() is held back too, the caller must refresh what depends on the
    // interpreter.
    filling_ = true;
    shellField_->setText(shell);
    scriptView_->setPlainText(text);
    filling_ = false;
}

void ComVantorel_FerloShellScriptEditor::setInstruction(const QString& richText)
{
    instruction_->setText(richText);
}

void ComVantorel_FerloShellScriptEditor::setShellFound(bool found)
{
    QPalette palette = shellField_->palette();
    // The normal colour comes from the editor's own palette, since the field's may still hold the
    // red of an earlier call.
    palette.setColor(QPalette::Text, found ? this->palette().color(QPalette::Text) : QColor(0xc0, 0x20, 0x20));
    shellField_->setPalette(palette);
    shellField_->setToolTip(found ? tr("Enter the program to use for interpreting your script.")
                                  : tr("The script program cannot be found."));
}
