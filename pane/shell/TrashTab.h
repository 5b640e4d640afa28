#pragma once

#include <QWidget>

class ComVantorel_FerloPref;

// The "Trash" tab: age and size limits of the Trash, secure deletion,
// oversized items and the app sweep. Each control writes its key through the
// pane controller; refresh() shows the stored values.
class ComVantorel_FerloTrashTab : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloTrashTab(ComVantorel_FerloPref& pref, QWidget* parent = nullptr);
    void refresh();

private:
    ComVantorel_FerloPref& pref_;
};
