/*
 * Differs from the OSA script action it derives from only in its names and in the empty instance
 * it makes; the rest is inherited.
 */
#pragma once

#include "model/actions/OSAScriptAction.h"

// "javascript": the OSA script action for JavaScript (run in QJSEngine).
class ComVantorel_FerloJavaScriptAction final : public ComVantorel_FerloOSAScriptAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloJavaScriptAction"); }

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("javascript"); }
    QString languageDisplayName() const override { return QStringLiteral("JavaScript"); }

protected:
    // Has to make this very type: an instance of another class would answer with that class's
    // names.
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloJavaScriptAction>(); }
};
