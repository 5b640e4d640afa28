#include "pane/shell/InfoTab.h"

#include "pane/shell/Pref.h"

#include <QVBoxLayout>

ComVantorel_FerloInfoTab::ComVantorel_FerloInfoTab(ComVantorel_FerloPref& pref, QWidget* parent)
    : QWidget(parent), pref_(pref)
{
    new QVBoxLayout(this);
}

void ComVantorel_FerloInfoTab::refresh() {}
