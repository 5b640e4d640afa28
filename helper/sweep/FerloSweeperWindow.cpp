/*
 * Announces a close request before the base class handles the event.
 */
#include "helper/sweep/FerloSweeperWindow.h"

#include <QCloseEvent>

void FerloSweeperWindow::closeEvent(QCloseEvent* event)
{
    emit windowCloseRequested();
    QWidget::closeEvent(event);
}
