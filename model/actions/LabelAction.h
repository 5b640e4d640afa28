#pragma once

#include "model/actions/Action.h"

// "color": gives the file a colour label (the parameter, a number: 0 none,
// 1 to 7 a colour). Tags on this system carry no colours, so the label is our
// own attribute "user.ferlo.label" and the file's tags stay as they are; 0
// removes the label. A label the volume refuses is an error of the file.
// Sets "File Changed". Archived as "ComVantorel_FerloLabelAction" (older
// files: "FerloLabelAction"); its search text is always empty.
class ComVantorel_FerloLabelAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloLabelAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("color"); }
    QString searchText() const override { return QString(); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
