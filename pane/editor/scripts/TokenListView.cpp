/*
 * Builds a column in which each table sits under a bold heading and above its own row of buttons.
 * The constructor does the whole job: the tables come first because the headings need them as
 * buddies, then the buttons and the token menu, and last the layouts that place them. It connects
 * no signals, so the accessors are how other code reaches the widgets and actions.
 */
#include "pane/editor/scripts/TokenListView.h"

#include "pane/editor/scripts/TokenListTableView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Ties the heading to its table for assistive technology; a shortcut letter added to the text
    // would then move the focus to the table.
    label->setBuddy(buddy);
    return label;
}

} // namespace

ComVantorel_FerloTokenListView::ComVantorel_FerloTokenListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TokenList"));
    inputTable_ = new ComVantorel_FerloTokenListTableView(this);
    inputTable_->setAccessibleName(tr("Input attributes"));
    outputTable_ = new ComVantorel_FerloTokenListTableView(this);
    outputTable_->setAccessibleName(tr("Output tokens"));

    addInput_ = makeButton(QStringLiteral("+"), tr("Add input attribute"));
    removeInput_ = makeButton(QStringLiteral("\u2212"), tr("Remove input attribute"));
    addOutput_ = makeButton(QStringLiteral("+"), tr("Add output token"));
    removeOutput_ = makeButton(QStringLiteral("\u2212"), tr("Remove output token"));
    help_ = makeButton(QStringLiteral("?"), tr("Help"));

    // A child of the button, because QToolButton::setMenu() does not take ownership of the menu.
    auto* tokenMenu = new QMenu(addOutput_);
    addText_ = tokenMenu->addAction(tr("Text Token"));
    addDate_ = tokenMenu->addAction(tr("Date Token"));
    addOutput_->setMenu(tokenMenu);
    // A press opens the menu at once and does not trigger the button's own action, so listen to
    // the two menu actions to learn which token was chosen.
    addOutput_->setPopupMode(QToolButton::InstantPopup);

    auto* inputButtons = new QHBoxLayout;
    inputButtons->setSpacing(2);
    inputButtons->addWidget(addInput_);
    inputButtons->addWidget(removeInput_);
    inputButtons->addStretch(1);
    auto* outputButtons = new QHBoxLayout;
    outputButtons->setSpacing(2);
    outputButtons->addWidget(addOutput_);
    outputButtons->addWidget(removeOutput_);
    outputButtons->addStretch(1);
    // Added after the stretch, which pushes it to the far end of the row.
    outputButtons->addWidget(help_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(tr("Input attributes passed to the script:"), inputTable_, this));
    // Both tables have stretch 1, so they share any extra height equally.
    layout->addWidget(inputTable_, 1);
    layout->addLayout(inputButtons);
    layout->addSpacing(6);
    layout->addWidget(heading(tr("Output tokens set by the script:"), outputTable_, this));
    layout->addWidget(outputTable_, 1);
    layout->addLayout(outputButtons);
    setMinimumSize(300, 360);
}

QToolButton* ComVantorel_FerloTokenListView::makeButton(const QString& text, const QString& accessibleName)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setAccessibleName(accessibleName);
    // The button shows a bare symbol, so the same words serve screen readers and the tooltip.
    button->setToolTip(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(false);
    return button;
}
