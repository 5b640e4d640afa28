/*
 * Joins the clear button and the Escape key into one path: both trigger the same action, which
 * runs cancel(). The text itself decides whether the button is visible, through textChanged.
 * Escape takes two steps, first claimed in event() as a shortcut override and then acted on in
 * keyPressEvent().
 */
#include "platform/ui/SearchField.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

ComVantorel_FerloSearchField::ComVantorel_FerloSearchField(QWidget* parent) : QLineEdit(parent)
{
    if (QIcon::hasThemeIcon(QStringLiteral("edit-find")))
        addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    const QIcon clear = QIcon::fromTheme(QStringLiteral("edit-clear"),
                                         style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this));
    cancelAction_ = addAction(clear, QLineEdit::TrailingPosition);
    cancelAction_->setObjectName(QStringLiteral("FerloSearchFieldCancel"));
    cancelAction_->setToolTip(tr("Clear"));
    // The field starts empty, and textChanged has not yet fired to hide the button.
    cancelAction_->setVisible(false);
    connect(cancelAction_, &QAction::triggered, this, &ComVantorel_FerloSearchField::cancel);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { cancelAction_->setVisible(!text.isEmpty()); });
}

void ComVantorel_FerloSearchField::cancel()
{
    // Cleared before the signal, so that receivers find the field empty.
    clear();
    emit searchCancelled();
}

bool ComVantorel_FerloSearchField::event(QEvent* event)
{
    // The field answers Escape itself, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Accepting makes Qt deliver the key as an ordinary key press instead of a shortcut.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void ComVantorel_FerloSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelAction_->trigger();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
