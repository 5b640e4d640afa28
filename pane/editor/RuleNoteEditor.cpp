/*
 * Builds the plain-text view of the note popover and carries the note's text in and out of it. The
 * view is the only store: before makeView has run, or once the view is gone, reads give an empty
 * string and writes are dropped.
 */
#include "pane/editor/RuleNoteEditor.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

QWidget* ComVantorel_FerloRuleNoteEditor::makeView()
{
    auto* view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("FerloRuleNote"));
    view->setAccessibleName(tr("Rule note"));
    view->setPlaceholderText(tr("Notes are searched too: add words that help you find this rule."));
    // Tab moves on to the next control instead of being typed into the note.
    view->setTabChangesFocus(true);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    // Room for a few lines of text without pushing the popover off the sheet.
    view->setMinimumSize(320, 160);
    textView_ = view;
    return view;
}

QWidget* ComVantorel_FerloRuleNoteEditor::initialFirstResponder() const
{
    return textView_;
}

QString ComVantorel_FerloRuleNoteEditor::text() const
{
    return textView_ ? textView_->toPlainText() : QString();
}

QVariant ComVantorel_FerloRuleNoteEditor::objectValue() const
{
    return text();
}

void ComVantorel_FerloRuleNoteEditor::setObjectValue(const QVariant& value)
{
    if (textView_)
        textView_->setPlainText(value.toString());
}
