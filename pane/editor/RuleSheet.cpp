/*
 * Builds the rule editor's dialog and ties its height to its content. The constructor stacks the
 * header, conditions and actions in rule_ inside a scroll area and puts the button strip below it,
 * so the buttons stay in view while the rule scrolls. fitToContent() works out the height from
 * size hints and from popoverRoom_, which event() enlarges when a popover asks for room. Closing
 * is a request first: reject() and the buttons emit signals, and the dialog ends once the owner
 * calls finish().
 */
#include "pane/editor/RuleSheet.h"

#include "platform/ui/Popover.h"
#include "platform/ui/ComboBoxAccessible.h"
#include "platform/ui/TiledView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The starting width, and the least width fitToContent() gives the sheet.
constexpr int sheetWidth = 720;
constexpr int noScreenHeight = 1024;

} // namespace

ComVantorel_FerloRuleSheet::ComVantorel_FerloRuleSheet(QWidget* window) : QDialog(window)
{
    platform::ui::ComboBoxAccessible::install();
    setObjectName(objectNameOfSheet);
    setWindowTitle(tr("Edit Rule"));
    setAccessibleName(tr("Edit Rule"));
    // Window modality blocks just the parent window; without a parent there is nothing to attach
    // to, so the whole application is blocked.
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);

    // Built in reading order, which is also the order Tab takes.
    rule_ = new QWidget;
    auto* ruleLayout = new QVBoxLayout(rule_);
    ruleLayout->addWidget(makeHeader());
    ruleLayout->addWidget(makeConditionHeader());
    conditionView_ = new platform::ui::TiledView;
    conditionView_->setObjectName(QStringLiteral("FerloConditions"));
    conditionView_->setAccessibleName(tr("Conditions"));
    // The lists are as tall as their rows: the sheet scrolls them together.
    conditionView_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ruleLayout->addWidget(conditionView_);
    auto* actionText = new QLabel(tr("Do the following to the matched file or folder:"));
    ruleLayout->addWidget(actionText);
    actionView_ = new platform::ui::TiledView;
    actionView_->setObjectName(QStringLiteral("FerloActions"));
    actionView_->setAccessibleName(tr("Actions"));
    actionView_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ruleLayout->addWidget(actionView_);
    // Takes up the spare height when a popover has made the sheet taller than its rows; the
    // fixed-height lists then stay together at the top.
    ruleLayout->addStretch(1);

    scrollArea_ = new QScrollArea;
    // Lets rule_ follow the width of the sheet; otherwise it would keep its own size when the user
    // widens the window.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setWidget(rule_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrollArea_, 1);
    buttons_ = makeButtons();
    layout->addWidget(buttons_);
    // Only a first size: the height is not pinned until fitToContent() runs.
    resize(sheetWidth, minimumSizeHint().height());
}

QWidget* ComVantorel_FerloRuleSheet::makeHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    folderIcon_ = new QLabel;
    folderIcon_->setObjectName(QStringLiteral("folderIcon"));
    layout->addWidget(folderIcon_);
    folderLabel_ = new QLabel;
    folderLabel_->setObjectName(QStringLiteral("folder"));
    layout->addWidget(folderLabel_);
    auto* nameLabel = new QLabel(tr("&Name:"));
    layout->addWidget(nameLabel);
    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("name"));
    nameField_->setAccessibleName(tr("Rule name"));
    nameLabel->setBuddy(nameField_);
    layout->addWidget(nameField_, 1);
    noteButton_ = new QToolButton;
    noteButton_->setObjectName(QStringLiteral("note"));
    noteButton_->setAccessibleName(tr("Note"));
    noteButton_->setToolTip(tr("Show the rule's note"));
    noteButton_->setCheckable(false);
    noteButton_->setFocusPolicy(Qt::StrongFocus);
    const QIcon icon = QIcon::fromTheme(QStringLiteral("document-edit"));
    // A theme without this icon yields a null one, which would leave the button blank, so it shows
    // its name as text.
    if (icon.isNull())
        noteButton_->setText(tr("Note"));
    else
        noteButton_->setIcon(icon);
    layout->addWidget(noteButton_);
    return header;
}

QWidget* ComVantorel_FerloRuleSheet::makeConditionHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ifLabel = new QLabel(tr("If"));
    layout->addWidget(ifLabel);
    operatorPopUp_ = new QComboBox;
    operatorPopUp_->setObjectName(QStringLiteral("operator"));
    operatorPopUp_->setAccessibleName(tr("How the conditions combine"));
    // Item data are the rule's predicate types.
    operatorPopUp_->addItem(tr("all"), 1);
    // The data do not follow the positions: "none" sits at index 2 with data 0. Find an entry with
    // findData() and read it with currentData(), not by index.
    operatorPopUp_->addItem(tr("any"), 2);
    operatorPopUp_->addItem(tr("none"), 0);
    layout->addWidget(operatorPopUp_);
    layout->addWidget(new QLabel(tr("of the following conditions are met:")));
    layout->addStretch(1);
    conditionHeader_ = header;
    return header;
}

QWidget* ComVantorel_FerloRuleSheet::makeButtons()
{
    // Inside the dialog from the start: OK is its default only once the
    // dialog sees it, else the first push button of an action row would take
    // Return when the sheet shows.
    auto* buttons = new QWidget(this);
    // The preview's bar comes first (setPreviewBar), the buttons' row after it.
    auto* lines = new QVBoxLayout(buttons);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout;
    lines->addLayout(layout);
    helpButton_ = new QPushButton(tr("&Help"));
    // In a dialog an auto-default button becomes the default while it has focus, so Return would
    // press Help or Cancel instead of OK.
    helpButton_->setAutoDefault(false);
    cancelButton_ = new QPushButton(tr("Cancel"));
    cancelButton_->setAutoDefault(false);
    okButton_ = new QPushButton(tr("OK"));
    layout->addWidget(helpButton_);
    layout->addStretch(1);
    layout->addWidget(cancelButton_);
    layout->addWidget(okButton_);
    okButton_->setDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, &ComVantorel_FerloRuleSheet::cancelRequested);
    connect(okButton_, &QPushButton::clicked, this, &ComVantorel_FerloRuleSheet::okRequested);
    return buttons;
}

// The cast holds because makeButtons() gives the strip a QVBoxLayout; index 0 puts the bar above
// the row of buttons.
void ComVantorel_FerloRuleSheet::setPreviewBar(QWidget* bar)
{
    static_cast<QVBoxLayout*>(buttons_->layout())->insertWidget(0, bar);
    // Made after the buttons, the bar's controls would come after OK.
    QWidget* last = nullptr;
    // The search goes through nested children too, and keeps the last one found that Tab can
    // reach. A bar without such a control leaves the Tab order as it is.
    for (QWidget* child : bar->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus)
            last = child;
    if (!last)
        return;
    // Each call places its second widget right after its first, so the chain must be built from
    // front to back.
    QWidget::setTabOrder(last, helpButton_);
    QWidget::setTabOrder(helpButton_, cancelButton_);
    QWidget::setTabOrder(cancelButton_, okButton_);
}

// The subtracted part is the parent's whole frame height beyond its contents: with 1040 available
// and a frame 31 taller than its contents, the limit is 1009. Without a parent nothing is
// subtracted.
int ComVantorel_FerloRuleSheet::maximumSheetHeight() const
{
    const QScreen* screen = this->screen();
    if (!screen)
        return noScreenHeight;
    int titleBar = 0;
    if (const QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr)
        titleBar = qMax(0, parent->frameGeometry().height() - parent->geometry().height());
    return screen->availableGeometry().height() - titleBar;
}

// The outer layout holds two items, hence one spacing. With a limit of 1009, rows wanting 500 and
// a popover wanting 620 give 620; rows wanting 1200 give 1009 and the scroll area takes the rest.
// Before any request popoverRoom_ is the invalid size (-1, -1), which the maxima pass over.
void ComVantorel_FerloRuleSheet::fitToContent()
{
    const QMargins margins = layout()->contentsMargins();
    const int wanted = rule_->sizeHint().height() + buttons_->sizeHint().height() + layout()->spacing()
                     + margins.top() + margins.bottom();
    const int height = qMin(qMax(wanted, popoverRoom_.height()), maximumSheetHeight());
    // Equal minimum and maximum keep the user from changing the height, while the width stays
    // free.
    setMinimumHeight(height);
    setMaximumHeight(height);
    // Including the current width keeps a sheet the user has widened from shrinking back.
    resize(std::max({width(), sheetWidth, popoverRoom_.width()}), height);
}

void ComVantorel_FerloRuleSheet::setNoteHighlighted(bool highlighted)
{
    QFont font = noteButton_->font();
    font.setBold(highlighted);
    noteButton_->setFont(font);
    noteButton_->setToolTip(highlighted ? tr("Show the rule's note (this rule has one)") : tr("Show the rule's note"));
}

void ComVantorel_FerloRuleSheet::finish(int code)
{
    // Set before done(), so that a reject() reached from here on closes the dialog instead of
    // asking for a cancel again.
    finishing_ = true;
    done(code);
}

bool ComVantorel_FerloRuleSheet::event(QEvent* event)
{
    if (event->type() != platform::ui::Popover::RoomRequest::eventType())
        return QDialog::event(event);
    // Each dimension only grows: requests of 300x400 and then 500x200 leave 500x400.
    popoverRoom_ = popoverRoom_.expandedTo(static_cast<platform::ui::Popover::RoomRequest*>(event)->size());
    fitToContent();
    event->accept();
    return true;
}

void ComVantorel_FerloRuleSheet::endOpenEditors()
{
    QList<QPointer<platform::ui::Popover>> popovers;
    for (platform::ui::Popover* popover : findChildren<platform::ui::Popover*>())
        popovers.append(popover);
    // An outer one dismisses those opened from it first; a close block may
    // delete a popover on the way.
    for (const QPointer<platform::ui::Popover>& popover : std::as_const(popovers)) {
        // Checked afresh for each popover: one whose parent is no longer open counts as outermost
        // and is dismissed itself.
        const bool nested = popover && popover->parentPopover() && popover->parentPopover()->isOpen();
        if (popover && popover->isOpen() && !nested)
            popover->dismiss();
    }
}

// QDialog sends Escape and the window's close button here. Until finish() has run, only the signal
// goes out and the dialog stays open.
void ComVantorel_FerloRuleSheet::reject()
{
    if (finishing_)
        QDialog::reject();
    else
        emit cancelRequested();
}
