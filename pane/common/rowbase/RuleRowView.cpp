/*
 * Builds one row's widget, keeps its buttons named and in order, and paints its background and
 * lines. The constructor makes only minus and plus; the options and preview buttons come through
 * makeLaterButton at their first use and are slotted in at the place they would have had. Clicks
 * on plus, minus and options leave as signals, so the row itself adds or removes nothing. Each new
 * summary and each later button runs nameButtons again, which keeps names and tips in step with
 * the row's words.
 */
#include "pane/common/rowbase/RuleRowView.h"

#include "platform/ui/ToolTipMenu.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QToolButton>

ComVantorel_FerloRuleRowView::ComVantorel_FerloRuleRowView(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setObjectName(kind == Kind::condition ? QStringLiteral("FerloConditionRow") : QStringLiteral("FerloActionRow"));
    setAutoFillBackground(false);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(10, 5, 10, 5);
    layout_->setSpacing(6);

    // The options and preview buttons are made when first asked for: most
    // rows never show them, and a sheet holds hundreds of rows.
    removeButton_ = makeButton(QStringLiteral("list-remove"), QStringLiteral("\u2212"), QStringLiteral("remove"));
    addButton_ = makeButton(QStringLiteral("list-add"), QStringLiteral("+"), QStringLiteral("add"));

    // Action rows skip this, so both action pointers stay null for them; code that uses
    // addGroupAction_ has to check the kind or the pointer first.
    if (kind == Kind::condition) {
        // The button makes the menu of its actions when it is pulled down:
        // a sheet of hundreds of rows makes no menu window for each.
        addConditionAction_ = new QAction(tr("Add condition"), addButton_);
        addGroupAction_ = new QAction(tr("Add group"), addButton_);
        addButton_->addActions({addConditionAction_, addGroupAction_});
        addButton_->setPopupMode(QToolButton::MenuButtonPopup);
        platform::ui::ToolTipMenu::showToolTipsOfMenusMadeBy(*addButton_);
        connect(addConditionAction_, &QAction::triggered, this, [this] { emit addRequested(false); });
        connect(addGroupAction_, &QAction::triggered, this, [this] { emit addRequested(true); });
    }
    // The kind is tested first because an action row has no addGroupAction_ to ask. Ctrl+click on
    // a condition row emits addRequested(true) while groups are allowed; with the group action
    // disabled the same click falls back to addRequested(false), a single condition.
    connect(addButton_, &QToolButton::clicked, this, [this] {
        const bool group = kind_ == Kind::condition && addGroupAction_->isEnabled()
                        && QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        emit addRequested(group);
    });
    connect(removeButton_, &QToolButton::clicked, this, &ComVantorel_FerloRuleRowView::removeRequested);
    nameButtons();
}

QToolButton* ComVantorel_FerloRuleRowView::optionsButton()
{
    // The place is before preview if that exists, else before minus, so the drawn order is
    // options, preview, minus, plus whichever of the two is asked for first.
    if (!optionsButton_) {
        optionsButton_ = makeLaterButton(QStringLiteral("configure"), QStringLiteral("\u2026"), QStringLiteral("options"),
                                         previewButton_ ? previewButton_ : removeButton_);
        // Applies what setOptionsEnabled was told while there was no button to tell.
        optionsButton_->setEnabled(optionsEnabled_);
        connect(optionsButton_, &QToolButton::clicked, this, &ComVantorel_FerloRuleRowView::optionsRequested);
    }
    return optionsButton_;
}

// Only the button is made here; its click is tied to no signal of the row.
QToolButton* ComVantorel_FerloRuleRowView::previewButton()
{
    if (!previewButton_)
        previewButton_ = makeLaterButton(QStringLiteral("dialog-information"), QStringLiteral("i"),
                                         QStringLiteral("preview"), removeButton_);
    return previewButton_;
}

// Hidden, in its place in the row and in the Tab chain: before `next`, as
// if it had been made with the row's other buttons.
QToolButton* ComVantorel_FerloRuleRowView::makeLaterButton(const QString& themeIcon, const QString& sign,
                                                           const QString& objectName, QToolButton* next)
{
    // The index of `next` is read before the insertion and is at least 0, which makes makeButton
    // hide the new button. With content at 0 and minus at 1, the new button takes 1 and minus
    // moves to 2.
    QToolButton* button = makeButton(themeIcon, sign, objectName, layout_->indexOf(next));
    // Walks back to the nearest widget that takes the focus, since setTabOrder ignores those that
    // don't. The walk stops at the row, or at `next` after a full circle, so it cannot run
    // forever.
    QWidget* previous = next->previousInFocusChain();
    while (previous != this && previous != next && previous->focusPolicy() == Qt::NoFocus)
        previous = previous->previousInFocusChain();
    if (previous == this) {
        // Qt chains only widgets that take the focus: the row itself
        // takes it for as long as the button is put after it.
        const Qt::FocusPolicy policy = focusPolicy();
        setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(this, button);
        // The former policy comes back at once; the row must not stay a Tab stop of its own.
        setFocusPolicy(policy);
    } else if (previous != next) {
        // If the walk came back to `next`, there is no widget to chain after, and the order stays
        // as it is.
        QWidget::setTabOrder(previous, button);
    }
    // The new button has no accessible name or tip until this runs.
    nameButtons();
    return button;
}

QToolButton* ComVantorel_FerloRuleRowView::makeButton(const QString& themeIcon, const QString& sign,
                                                      const QString& objectName, int index)
{
    auto* button = new QToolButton(this);
    // An explicit hide before the insertion keeps the layout from showing the button when the row
    // is already visible. The default index of -1 appends and leaves the button to show with the
    // row.
    if (index >= 0)
        button->hide();
    button->setObjectName(objectName);
    const QIcon icon = QIcon::fromTheme(themeIcon);
    // Without a theme icon the sign stands in as text, so the button is never blank.
    if (icon.isNull())
        button->setText(sign);
    else
        button->setIcon(icon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    layout_->insertWidget(index, button);
    return button;
}

void ComVantorel_FerloRuleRowView::setContent(QWidget* content)
{
    // Deleted later, not at once, because the former content may still be handling the event that
    // led here.
    if (content_)
        content_->deleteLater();
    content_ = content;
    if (!content)
        return;
    // The row becomes the content's parent. Stretch 1 gives the content the spare width and keeps
    // the buttons at the right.
    layout_->insertWidget(0, content, 1);
    // The buttons were made first; put after the content in the chain, as
    // drawn. Only a row not yet in a window: its chain is its own, short.
    if (parentWidget())
        return;
    // The focus chain is a ring, so the walk ends back at the row. `previous` ends up as the last
    // Tab stop inside the content; without one, the buttons keep their order.
    QWidget* previous = nullptr;
    for (QWidget* walk = nextInFocusChain(); walk != this; walk = walk->nextInFocusChain())
        if (content->isAncestorOf(walk) && (walk->focusPolicy() & Qt::TabFocus))
            previous = walk;
    if (!previous)
        return;
    // Each button is chained after the one before it: with fields A and B in the content, Tab goes
    // A, B, minus, plus.
    for (QToolButton* button : rowButtons()) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

QList<QToolButton*> ComVantorel_FerloRuleRowView::rowButtons() const
{
    // Reads the layout instead of the members to get the drawn order. The comparison with the
    // members leaves out content that happens to be a tool button itself.
    QList<QToolButton*> buttons;
    for (int index = 0; index < layout_->count(); ++index) {
        auto* button = qobject_cast<QToolButton*>(layout_->itemAt(index)->widget());
        if (button && (button == optionsButton_ || button == previewButton_ || button == removeButton_
                       || button == addButton_))
            buttons.append(button);
    }
    return buttons;
}

void ComVantorel_FerloRuleRowView::setSummary(const QString& summary)
{
    summary_ = summary;
    nameButtons();
}

void ComVantorel_FerloRuleRowView::nameButtons()
{
    // An empty summary gives the bare words, "Remove condition"; with "Size is 3" the plus button
    // reads "Add condition after: Size is 3". Buttons not made yet are null in the list and are
    // skipped.
    const bool condition = kind_ == Kind::condition;
    const auto name = [this](const QString& what) {
        return summary_.isEmpty() ? what : what + QStringLiteral(": ") + summary_;
    };
    const QList<std::pair<QToolButton*, QString>> buttons{
        {addButton_, name(condition ? tr("Add condition after") : tr("Add action after"))},
        {removeButton_, name(condition ? tr("Remove condition") : tr("Remove action"))},
        {optionsButton_, name(condition ? tr("Condition options") : tr("Action options"))},
        {previewButton_, name(tr("Preview condition"))},
    };
    for (const auto& [button, text] : buttons) {
        if (!button)
            continue;
        button->setAccessibleName(text);
        button->setToolTip(text);
    }
    if (addGroupAction_)
        addGroupAction_->setToolTip(name(tr("Add group after")));
}

void ComVantorel_FerloRuleRowView::setAddEnabled(bool enabled)
{
    addButton_->setEnabled(enabled);
}

void ComVantorel_FerloRuleRowView::setRemoveEnabled(bool enabled)
{
    removeButton_->setEnabled(enabled);
}

void ComVantorel_FerloRuleRowView::setAddGroupEnabled(bool enabled)
{
    // Does nothing on an action row. On a condition row it governs Ctrl+click too, since the click
    // handler reads the action's enabled state.
    if (addGroupAction_)
        addGroupAction_->setEnabled(enabled);
}

void ComVantorel_FerloRuleRowView::setHasOptions(bool hasOptions)
{
    // Hiding options that were never shown must not make the button, so false on a fresh row does
    // nothing.
    if (hasOptions || optionsButton_)
        optionsButton()->setVisible(hasOptions);
}

bool ComVantorel_FerloRuleRowView::hasVisibleOptions() const
{
    // Asks isHidden, not isVisible, so the answer is right even while the row itself is not on the
    // screen.
    return optionsButton_ && !optionsButton_->isHidden();
}

void ComVantorel_FerloRuleRowView::setOptionsEnabled(bool enabled)
{
    // Kept as well as applied, for a button that is made later.
    optionsEnabled_ = enabled;
    if (optionsButton_)
        optionsButton_->setEnabled(enabled);
}

void ComVantorel_FerloRuleRowView::setBackgroundTint(const QColor& tint)
{
    // exchange stores the new tint and returns the old one, so a repaint is asked for only on a
    // real change. The two border setters work the same way.
    if (std::exchange(backgroundTint_, tint) != tint)
        update();
}

void ComVantorel_FerloRuleRowView::setSuppressTopBorder(bool suppress)
{
    if (std::exchange(suppressTopBorder_, suppress) != suppress)
        update();
}

void ComVantorel_FerloRuleRowView::setSuppressBottomBorder(bool suppress)
{
    if (std::exchange(suppressBottomBorder_, suppress) != suppress)
        update();
}

void ComVantorel_FerloRuleRowView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The base colour goes first so that a translucent tint mixes with it, and the lines go last
    // so that the tint doesn't cover them.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (backgroundTint_.isValid())
        painter.fillRect(rect(), backgroundTint_);
    const QColor line = palette().color(QPalette::Mid);
    const QRect bounds = rect();
    if (!suppressTopBorder_) {
        painter.setPen(line.lighter(110));
        // The line stops one pixel short at both ends: in a row 200 wide it runs from x = 1 to x =
        // 198.
        painter.drawLine(bounds.left() + 1, bounds.top(), bounds.right() - 1, bounds.top());
    }
    if (!suppressBottomBorder_) {
        painter.setPen(line.darker(125));
        painter.drawLine(bounds.left() + 1, bounds.bottom(), bounds.right() - 1, bounds.bottom());
    }
}
