/*
 * Shows a help text beside a control and closes it from an event filter on the whole application.
 * showRelativeToRect measures the popover, works out the area it may cover, lets placement find
 * the corner, and only then installs the filter and shows it. From there eventFilter watches for a
 * click outside, Escape, or the hiding of the parent's window. Closing also deletes the popover,
 * so a caller must not keep a plain pointer to it.
 */
#include "platform/ui/HelpTextController.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

ComVantorel_PemmetHelpTextController::ComVantorel_PemmetHelpTextController(const QString& title, const QString& body,
                                                                           QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      title_(new QLabel(title, this)),
      body_(new QLabel(body, this)),
      suppressionBox_(new QCheckBox(tr("&Don't show again"), this))
{
    setObjectName(QStringLiteral("FerloHelpPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Showing the popover must not take activation, and with it the keyboard, from the window in
    // use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleName(title.isEmpty() ? tr("Help") : title);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(true);
    title_->setVisible(!title.isEmpty());
    // Help texts are plain text, whatever characters they hold.
    title_->setTextFormat(Qt::PlainText);
    body_->setTextFormat(Qt::PlainText);
    body_->setWordWrap(true);
    body_->setMinimumWidth(260);
    body_->setMaximumWidth(340);
    connect(suppressionBox_, &QCheckBox::toggled, this, &ComVantorel_PemmetHelpTextController::suppressionChanged);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(title_);
    layout->addWidget(body_);
    layout->addWidget(suppressionBox_);
}

QString ComVantorel_PemmetHelpTextController::title() const
{
    return title_->text();
}

QString ComVantorel_PemmetHelpTextController::body() const
{
    return body_->text();
}

// Centres the popover along the chosen edge, `gap` away from it, then moves it into `bounds`. For
// a rectangle at 100,200 of 50 x 20 and a popover of 80 x 40, maxXEdge gives x = 149 + 1 + 6 = 156
// and y = 210 - 20 = 190. With bounds 200 wide from 0, x is then held to 200 - 80 = 120.
QPoint ComVantorel_PemmetHelpTextController::placement(const QRect& globalRect, const QSize& size, Edge edge,
                                                       const QRect& bounds)
{
    const QPoint middle(globalRect.left() + globalRect.width() / 2, globalRect.top() + globalRect.height() / 2);
    QPoint corner;
    switch (edge) {
    case minXEdge:
        corner = QPoint(globalRect.left() - gap - size.width(), middle.y() - size.height() / 2);
        break;
    case maxXEdge:
        corner = QPoint(globalRect.right() + 1 + gap, middle.y() - size.height() / 2);
        break;
    case minYEdge:
        // Global y grows downwards, so the place below the rectangle is the one with the larger y.
        corner = QPoint(middle.x() - size.width() / 2, globalRect.bottom() + 1 + gap);
        break;
    case maxYEdge:
        corner = QPoint(middle.x() - size.width() / 2, globalRect.top() - gap - size.height());
        break;
    }
    if (bounds.isValid()) {
        // The inner max keeps the upper limit from falling under the lower one, which std::clamp
        // requires. A popover wider than the bounds therefore starts at their left edge and sticks
        // out on the right; the next line does the same for the top.
        corner.setX(std::clamp(corner.x(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width())));
        corner.setY(std::clamp(corner.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - size.height())));
    }
    return corner;
}

void ComVantorel_PemmetHelpTextController::showRelativeToRect(const QRect& rect, QWidget* view, Edge edge)
{
    // placement works from size(), so the layout has to settle the size first.
    adjustSize();
    const QRect global(view->mapToGlobal(rect.topLeft()), rect.size());
    const QScreen* screen = view->screen();
    QRect bounds = screen ? screen->availableGeometry() : QRect();
    const QWidget* window = view->window();
    const QRect windowRect =
        QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).adjusted(gap, gap, -gap, -gap);
    // If window and screen area do not overlap, the result is not a valid rectangle and placement
    // leaves the corner unclamped.
    bounds = bounds.isValid() ? bounds.intersected(windowRect) : windowRect;
    move(placement(global, size(), edge, bounds));
    // Installed on the application because the popover has no focus, so keys and outside clicks go
    // to other objects. Qt drops the filter when the popover is destroyed.
    qApp->installEventFilter(this);
    show();
}

bool ComVantorel_PemmetHelpTextController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Compared in global coordinates, since the press may belong to any widget. close() defers
        // the deletion to the event loop, so the object is still there for the rest of this call.
        if (!geometry().contains(press->globalPosition().toPoint()))
            close();
        break;
    }
    case QEvent::KeyPress:
        // Escape is the tip's own while it shows: it closes the tip only.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isVisible()) {
            close();
            return true;
        }
        break;
    // Needs a parent: without one the popover does not notice its control's window going away.
    case QEvent::Hide:
        if (parentWidget() && watched == parentWidget()->window())
            close();
        break;
    default:
        break;
    }
    // Whatever closed the tip goes on to where it was meant for.
    return false;
}
