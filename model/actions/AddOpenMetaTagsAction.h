#pragma once

#include "model/actions/Action.h"

// "openmetatag": adds the parameter's tags (an array of strings) to the
// file's OpenMeta tags, or replaces them while the legacy option() flag is
// set (nothing is written when they already are the file's). The tags are
// written by the OpenMeta tool the preferences name; a missing or failing
// tool is an error of the file. Sets "File Changed". Archived as
// "ComVantorel_FerloAddOpenMetaTagsAction".
class ComVantorel_FerloAddOpenMetaTagsAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAddOpenMetaTagsAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("openmetatag"); }
    bool isValid() const override { return !parameter().isNull(); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
