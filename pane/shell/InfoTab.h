#pragma once

#include <QWidget>

class ComVantorel_FerloPref;

// The "Info" tab: version, the scheduler's run state with the start/stop
// button, the status-bar switch, update checks and the debug options.
class ComVantorel_FerloInfoTab : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloInfoTab(ComVantorel_FerloPref& pref, QWidget* parent = nullptr);
    void refresh();

private:
    ComVantorel_FerloPref& pref_;
};
