#pragma once

#include "model/actions/Action.h"

// "notify": posts a notification whose message is the parameter, a pattern of
// log-message tokens ("file" the file's name, "time" the time now in the
// locale's short form, "rule" the rule's name, "folder" the folder that holds
// the file). It is logged as "Ferlo Alert: <message>" and sent through the
// run's event logger as a "Custom Message", sticky as "makeSticky" says, with
// the sound "soundName" (a sound file's path is reduced to its name without
// extension). Shared formatters are left as they are. Answers true. Archived
// as "ComVantorel_FerloNotifyAction".
class ComVantorel_FerloNotifyAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloNotifyAction"); }
    static inline const QString makeStickyOption = QStringLiteral("makeSticky");
    static inline const QString soundNameOption = QStringLiteral("soundName");
    static inline const QString customMessageEvent = QStringLiteral("Custom Message");
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("notify"); }
    bool usesPatterns() const override { return true; }
    bool isValid() const override { return !parameter().isNull(); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;

    // The message for `file`, and the sound the options name.
    QString messageForFile(const FilePtr& file) const;
    QString soundName() const;
};
