#pragma once

#include <QWidget>

// The sweeper's top-level window. Closing it (the window manager's close
// button) is "Keep All" for every tab still open
// (windowCloseRequested), so no tab is left without an answer. Its
// controller only hides it.
class FerloSweeperWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void windowCloseRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};
