#pragma once

#include "model/actions/Action.h"

// "keyword": adds the parameter's keywords (an array of strings) to the
// file's keywords, or with "replaceExisting" makes them the file's keywords
// (nothing is written when they already are). option() and setOption() of
// this kind read and write "replaceExisting". Keywords live inside documents,
// which this system does not rewrite: a write is refused by the file data and
// reported as an error of the file, never as a success. Sets "File Changed".
// Archived as "ComVantorel_FerloAddKeywordsAction" (older files:
// "FerloAddKeywordsAction").
class ComVantorel_FerloAddKeywordsAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAddKeywordsAction"); }
    static inline const QString replaceExistingOption = QStringLiteral("replaceExisting");
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("keyword"); }
    bool isValid() const override { return !parameter().isNull(); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;

    bool option() const { return options().value(replaceExistingOption).toBool(); }
    void setOption(bool replace) { options().setValue(replaceExistingOption, replace); }
};
