#pragma once

#include "model/actions/Action.h"

// "removetag": removes tags from the file's tags. The parameter is as for
// "addtag" (every occurrence of each non-empty rendered name goes), or an
// array whose first element is null, which removes all tags. Without a
// parameter nothing changes. Sets "File Changed" when it ran. Archived as
// "ComVantorel_FerloRemoveTagsAction".
class ComVantorel_FerloRemoveTagsAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRemoveTagsAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("removetag"); }
    bool usesTags() const override { return true; }
    bool isValid() const override { return !parameter().isNull(); }
    QStringList referencedTags() const override;
    QList<platform::ObjectPtr> dynamicTags() const override;
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
