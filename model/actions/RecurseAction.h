#pragma once

#include "model/actions/Action.h"

// "recurse": makes the worker process the contents of a matching folder
// ("Recurse" in the run dictionary); on anything but a folder it fails
// quietly. It always runs, at any depth. Archived as
// "ComVantorel_FerloRecurseAction".
class ComVantorel_FerloRecurseAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRecurseAction"); }
    static void registerKind();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("recurse"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool alwaysRun() const override { return true; }
    quint64 maxDirectoryDepth() const override { return allLevels; }

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloRecurseAction>(); }
};
