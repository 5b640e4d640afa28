#pragma once

#include <QWidget>

// The sweeper's top-level window. Closing it from the window manager is
// "Keep All" for every tab still open (windowCloseRequested), so no tab is
// left without an answer.
class FerloSweeperWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void windowCloseRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};
