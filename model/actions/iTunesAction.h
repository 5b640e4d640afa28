#pragma once

#include "model/actions/UnavailableKindAction.h"

// "itunes": adds the file to the iTunes library and, unless the parameter (a
// ComVantorel_PemmetMediaContainerSpecifier) names the library ("Library", no
// identifier), to a playlist. No such application exists on Linux: the kind keeps its
// data and is never valid (see ComVantorel_FerloUnavailableKindAction); run
// anyway, it fails with "iTunes import failed". Offers no completions. Archived as
// "ComVantorel_FerloiTunesAction".
class ComVantorel_FerloiTunesAction final : public ComVantorel_FerloUnavailableKindAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloiTunesAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("itunes"); }
    QString unavailableReason() const override { return QStringLiteral("Importing into iTunes is not available on Linux."); }
    QStringList completionStrings() const override { return {}; }

protected:
    const char* failureTitle() const override { return "iTunes import failed"; }
    const char* failureFormat() const override { return "Could not add file %@ to iTunes."; }
};
