#pragma once

#include "model/actions/Action.h"

// "ignore": does nothing and succeeds, so a rule whose only action it is
// matches a file without touching it. Archived as "ComVantorel_FerloNullAction"
// (older files: "FerloNullAction").
class ComVantorel_FerloNullAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloNullAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("ignore"); }
};
