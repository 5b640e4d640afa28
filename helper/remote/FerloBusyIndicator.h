#pragma once

#include <QProgressBar>

// The thin bar that moves while a window waits for a server. It is shown only
// while busy, and keeps its room while hidden, so that the window does not
// jump when it appears.
class FerloBusyIndicator : public QProgressBar {
    Q_OBJECT

public:
    FerloBusyIndicator(const QString& accessibleName, QWidget* parent);

    void setBusy(bool busy);
};
