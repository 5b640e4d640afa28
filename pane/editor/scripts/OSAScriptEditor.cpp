/*
 * Lays out a script text view with an instruction above it and a status line and buttons below,
 * and reports what the user does through signals. It compiles nothing itself: the owner reacts to
 * compileRequested(), reads body() and answers with showStatus(), which can also mark the place in
 * the script that the message is about. Text set through setBody() is not reported as an edit.
 */
#include "pane/editor/scripts/OSAScriptEditor.h"

#include "pane/editor/scripts/ScriptEditorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

ComVantorel_FerloOSAScriptEditor::ComVantorel_FerloOSAScriptEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FerloOSAScriptEditor"));
    instruction_ = new QLabel(this);
    instruction_->setWordWrap(true);
    // The instruction is read as markup, so characters such as < and & in plain text have to be
    // escaped before setInstruction() gets them.
    instruction_->setTextFormat(Qt::RichText);
    scriptView_ = new QPlainTextEdit(this);
    ComVantorel_FerloScriptEditorStyle::styleScriptView(*scriptView_);
    scriptView_->setAccessibleName(tr("Script"));
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    // Lets the user select a message with the mouse and copy it.
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ComVantorel_FerloScriptEditorStyle::styleErrorText(*status_);
    compileButton_ = new QToolButton(this);
    compileButton_->setText(tr("Compile"));
    compileButton_->setAccessibleName(tr("Compile script"));
    optionsButton_ = new QToolButton(this);
    optionsButton_->setIcon(ComVantorel_FerloScriptEditorStyle::tokenImage());
    optionsButton_->setToolTip(tr("Input attributes and output tokens"));
    optionsButton_->setAccessibleName(tr("Script attributes"));

    helpButton_ = ComVantorel_FerloScriptEditorStyle::makeHelpButton(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton_);
    // The status takes all spare width, which keeps the help button at one end and the other two
    // at the opposite one.
    buttons->addWidget(status_, 1);
    buttons->addWidget(optionsButton_);
    buttons->addWidget(compileButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction_);
    layout->addWidget(scriptView_, 1);
    layout->addLayout(buttons);

    connect(scriptView_, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            emit edited();
    });
    connect(compileButton_, &QToolButton::clicked, this, &ComVantorel_FerloOSAScriptEditor::compileRequested);
    connect(optionsButton_, &QToolButton::clicked, this, &ComVantorel_FerloOSAScriptEditor::attributesRequested);
    connect(helpButton_, &QToolButton::clicked, this, &ComVantorel_FerloOSAScriptEditor::helpRequested);
}

QString ComVantorel_FerloOSAScriptEditor::body() const
{
    return scriptView_->toPlainText();
}

void ComVantorel_FerloOSAScriptEditor::setBody(const QString& body)
{
    // setPlainText() emits textChanged while it runs, and the flag keeps that from going out as
    // edited(). It also clears the view's undo history, so undo cannot bring back the previous
    // script.
    filling_ = true;
    scriptView_->setPlainText(body);
    filling_ = false;
}

void ComVantorel_FerloOSAScriptEditor::setInstruction(const QString& richText)
{
    instruction_->setText(richText);
}

void ComVantorel_FerloOSAScriptEditor::showStatus(const QString& message, bool select, qsizetype location,
                                                   qsizetype length)
{
    // An empty message clears the line and leaves the selection alone, whatever the other
    // arguments are.
    status_->setText(message);
    if (message.isEmpty() || !select)
        return;
    QTextCursor cursor = scriptView_->textCursor();
    // The first call places both ends of the selection, the second moves only the cursor. Location
    // 10 with length 4 selects the characters from 10 up to, but not including, 14, and length 0
    // just places the cursor.
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the selection appears only once it is set back. Scrolling
    // follows, because it goes by the view's own cursor.
    scriptView_->setTextCursor(cursor);
    scriptView_->ensureCursorVisible();
}
