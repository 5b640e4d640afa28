#pragma once

#include "model/actions/Action.h"

// "retarget": makes the rest of the rule act on another item, the one the
// parameter (a ComVantorel_FerloAbstractFileSpecifier: a folder and a name
// pattern) names for the file. When an item exists there the file data stands
// for it, with a fresh record, and "Track Output File" and "Dirty" are set.
// A missing item, or a pattern that renders no usable name (empty, "." or
// "..", longer than a name may be), is an error naming the path. Valid with
// a specifier that has a folder; its signature text is "<folder> <tokens>"
// (an abstract folder by its identifier). Archived as
// "ComVantorel_FerloRetargetAction".
class ComVantorel_FerloRetargetAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRetargetAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("retarget"); }
    bool isValid() const override;
    QString formatParameterForSignature() const override;
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
