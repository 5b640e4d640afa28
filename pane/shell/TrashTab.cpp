#include "pane/shell/TrashTab.h"

#include "pane/shell/Pref.h"

#include <QVBoxLayout>

ComVantorel_FerloTrashTab::ComVantorel_FerloTrashTab(ComVantorel_FerloPref& pref, QWidget* parent)
    : QWidget(parent), pref_(pref)
{
    new QVBoxLayout(this);
}

void ComVantorel_FerloTrashTab::refresh() {}
