#pragma once

#include "model/actions/UnavailableKindAction.h"

// "photos": imports the file into the Photos library, or into the album the
// parameter (a ComVantorel_PemmetMediaContainerSpecifier; "allPhotosAlbum" is the
// library) names. No such application exists on Linux: the kind keeps its
// data and is never valid (see ComVantorel_FerloUnavailableKindAction); run
// anyway, it fails with "Photos import failed". Offers no completions. Archived as
// "ComVantorel_FerloPhotosAction".
class ComVantorel_FerloPhotosAction final : public ComVantorel_FerloUnavailableKindAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloPhotosAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("photos"); }
    QString unavailableReason() const override { return QStringLiteral("Importing into Photos is not available on Linux."); }
    QStringList completionStrings() const override { return {}; }

protected:
    const char* failureTitle() const override { return "Photos import failed"; }
    const char* failureFormat() const override { return "Could not add file %@ to Photos."; }
};
