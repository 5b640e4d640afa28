/*
 * Builds the row's content, two line edits around a joining label, and hands it to the base row
 * view. The accessible names and tooltips of the base's two buttons follow the find text as it is
 * typed, so rows can be told apart without seeing them.
 */
#include "pane/tokens/options/ReplaceTextRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

ComVantorel_FerloReplaceTextRowView::ComVantorel_FerloReplaceTextRowView(QWidget* parent)
    : ComVantorel_FerloRuleRowView(Kind::action, parent)
{
    setObjectName(QStringLiteral("ReplaceTextRow"));
    auto* content = new QWidget;
    findField_ = new QLineEdit(content);
    findField_->setAccessibleName(tr("Find"));
    findField_->setPlaceholderText(tr("Find"));
    conjunctionText_ = new QLabel(tr("with"), content);
    replaceField_ = new QLineEdit(content);
    replaceField_->setAccessibleName(tr("Replace with"));
    replaceField_->setPlaceholderText(tr("Nothing"));
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(findField_, 1);
    layout->addWidget(conjunctionText_);
    layout->addWidget(replaceField_, 1);
    setContent(content);
    connect(findField_, &QLineEdit::textChanged, this, &ComVantorel_FerloReplaceTextRowView::nameButtons);
    // No textChanged has fired yet for the empty field, so the buttons get their first names here.
    nameButtons();
}

void ComVantorel_FerloReplaceTextRowView::nameButtons()
{
    const QString find = findField_->text();
    // With "foo" typed the minus button is named "Remove replacement: foo"; with an empty field,
    // just "Remove replacement".
    const auto name = [&find](const QString& what) { return find.isEmpty() ? what : what + QStringLiteral(": ") + find; };
    addButton()->setAccessibleName(name(tr("Add replacement after")));
    addButton()->setToolTip(addButton()->accessibleName());
    removeButton()->setAccessibleName(name(tr("Remove replacement")));
    removeButton()->setToolTip(removeButton()->accessibleName());
}
