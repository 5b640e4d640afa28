#pragma once

#include "model/actions/Action.h"

// "comment": makes the file's comment (the "user.xdg.comment" attribute that
// file managers show) the parameter: a name pattern rendered for the file, or
// a plain string, trimmed of white space and line breaks at both ends. The
// new comment replaces the old one; an unchanged comment is not written. A
// comment the volume refuses is an error of the file (stored on it, reported,
// "Dirty"), never a silent failure. Sets "File Changed". Archived as
// "ComVantorel_FerloAddFinderCommentAction" (older files:
// "FerloAddFinderCommentAction").
class ComVantorel_FerloAddFinderCommentAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAddFinderCommentAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("comment"); }
    bool usesPatterns() const override { return true; }
    bool isValid() const override { return !parameter().isNull(); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;

    // The comment the parameter gives for `file`.
    QString commentForFile(const FilePtr& file) const;
};
