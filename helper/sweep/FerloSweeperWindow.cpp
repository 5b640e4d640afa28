#include "helper/sweep/FerloSweeperWindow.h"

#include <QCloseEvent>

void FerloSweeperWindow::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        emit windowCloseRequested();
    QWidget::closeEvent(event);
}
