#pragma once

#include "model/actions/OSAScriptAction.h"

// "applescript": the OSA script action for AppleScript, which is not
// available on this system: the action keeps its script and is not valid.
class ComVantorel_FerloAppleScriptAction final : public ComVantorel_FerloOSAScriptAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAppleScriptAction"); }

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("applescript"); }
    QString languageDisplayName() const override { return QStringLiteral("AppleScript"); }

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloAppleScriptAction>(); }
};
