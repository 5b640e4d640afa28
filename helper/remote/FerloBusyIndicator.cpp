#include "helper/remote/FerloBusyIndicator.h"

FerloBusyIndicator::FerloBusyIndicator(const QString& accessibleName, QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setMaximumHeight(8);
    setAccessibleName(accessibleName);
    QSizePolicy keepRoom = sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    setSizePolicy(keepRoom);
    setBusy(false);
}

void FerloBusyIndicator::setBusy(bool busy)
{
    // A range of 0 to 0 is the moving bar of a wait of unknown length.
    setRange(0, busy ? 0 : 1);
    setVisible(busy);
}
