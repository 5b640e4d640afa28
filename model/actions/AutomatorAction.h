#pragma once

#include "model/actions/Action.h"

// "automator": runs an Automator workflow (the parameter, a file reference
// to it) with the file. Automator is not available on this system: the
// action keeps its workflow reference, is not valid, and fails when run
// ("Automator is not available on Linux."), recording the error on the file.
class ComVantorel_FerloAutomatorAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAutomatorAction"); }
    static void registerKind();

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("automator"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool isValid() const override { return isValid(nullptr); }
    bool isValid(QString* reason) const;
    // The workflow's path.
    QString formatParameterForSignature() const override { return workflowPath(); }
    // The workflow's file name.
    QString ferloSearchText() const;
    // The workflow's current path ("" when it cannot be found).
    QString workflowPath() const;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloAutomatorAction>(); }
};
