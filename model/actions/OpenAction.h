#pragma once

#include "model/actions/Action.h"

// "open": opens the file with the application the parameter names (a
// ComVantorel_FerloAppData: a desktop entry, or the default application of
// the file's type), by starting the entry's Exec line with the file, detached
// from the worker. "bringFront" is kept for the rule editor; the desktop
// brings a newly started application forward by itself. Answers whether the
// application started (a failure ends the rule without an event, the reason
// logged and stored on the file). No run-dictionary key. Valid while the
// application reference resolves; its signature text is the application's
// name. Archived as "ComVantorel_FerloOpenAction".
class ComVantorel_FerloOpenAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloOpenAction"); }
    static inline const QString bringFrontOption = QStringLiteral("bringFront");
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("open"); }
    bool isValid() const override;
    QString formatParameterForSignature() const override;
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
