#pragma once

#include "model/actions/Action.h"

// "continue": lets the later rules try the file too, by setting "Continue"
// in the run dictionary (when there is one). It always runs, also when a rule
// performs only its always-run actions. Archived as
// "ComVantorel_FerloContinueAction".
class ComVantorel_FerloContinueAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloContinueAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("continue"); }
    bool alwaysRun() const override { return true; }
    bool executeWithObject(const FilePtr&, platform::Dictionary* runDictionary) override
    {
        setRunFlag(runDictionary, continueKey);
        return true;
    }
};
