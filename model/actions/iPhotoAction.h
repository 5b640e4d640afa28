#pragma once

#include "model/actions/UnavailableKindAction.h"

// "iphoto": imports the file into the iPhoto album the parameter names (a string). No such application exists on Linux: the kind keeps its
// data and is never valid (see ComVantorel_FerloUnavailableKindAction); run
// anyway, it fails with "iPhoto import failed". Offers no completions. Archived as
// "ComVantorel_FerloiPhotoAction".
class ComVantorel_FerloiPhotoAction final : public ComVantorel_FerloUnavailableKindAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloiPhotoAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("iphoto"); }
    QString unavailableReason() const override { return QStringLiteral("Importing into iPhoto is not available on Linux."); }
    QStringList completionStrings() const override { return {}; }

protected:
    const char* failureTitle() const override { return "iPhoto import failed"; }
    const char* failureFormat() const override { return "Could not add file %@ to iPhoto."; }
};
