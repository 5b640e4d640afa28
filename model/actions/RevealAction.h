#pragma once

#include "model/actions/Action.h"

// "reveal": shows the file selected in the user's file manager, by asking
// org.freedesktop.FileManager1 (ShowItems) on the session bus. "bringFront" is
// kept for the rule editor; the file manager decides whether its window comes
// forward. Answers whether the file manager took the request (no file
// manager answering within revealTimeoutMs is a failure, logged and stored on
// the file, without an event). No run-dictionary key. Archived as
// "ComVantorel_FerloRevealAction".
class ComVantorel_FerloRevealAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRevealAction"); }
    static inline const QString bringFrontOption = QStringLiteral("bringFront");
    static constexpr int revealTimeoutMs = 10000;
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("reveal"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
