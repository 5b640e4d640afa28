#pragma once

#include "model/actions/UnavailableKindAction.h"

// "aperture": imports the file into the Aperture project or album whose identifier
// is the parameter (a string), by moving, referencing or copying as
// "importOption" says (1, 2, other). No such application exists on Linux: the kind keeps its
// data and is never valid (see ComVantorel_FerloUnavailableKindAction); run
// anyway, it fails with "Aperture import failed". Offers no completions. Archived as
// "ComVantorel_FerloApertureAction".
class ComVantorel_FerloApertureAction final : public ComVantorel_FerloUnavailableKindAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloApertureAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("aperture"); }
    QString unavailableReason() const override { return QStringLiteral("Importing into Aperture is not available on Linux."); }
    QStringList completionStrings() const override { return {}; }
    // The rule search finds nothing in it.
    QString ferloSearchText() const { return QString(); }

protected:
    const char* failureTitle() const override { return "Aperture import failed"; }
    const char* failureFormat() const override { return "Could not add file %@ to Aperture."; }
};
