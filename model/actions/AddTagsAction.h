#pragma once

#include "model/actions/Action.h"

// "addtag": adds tags to the file's tags ("user.xdg.tags"). The parameter is
// an array of tag names and tag tokens (ComVantorel_FerloDynamicTagToken),
// each token rendered for the file; a non-empty name the file did not have
// before the action is appended (as often as it is given). Sets "File
// Changed". Archived as "ComVantorel_FerloAddTagsAction".
class ComVantorel_FerloAddTagsAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAddTagsAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("addtag"); }
    bool usesTags() const override { return true; }
    bool isValid() const override { return !parameter().isNull(); }
    QStringList referencedTags() const override;
    QList<platform::ObjectPtr> dynamicTags() const override;
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
};
