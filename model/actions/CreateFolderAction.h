#pragma once

#include "model/actions/Action.h"

#include <QString>

#include <optional>

// "createfolder" (sort into subfolder): moves the matching item into a
// subfolder of its own folder. The parameter is a pattern of literal text,
// format tokens and match tokens; "pathSeparator" tokens separate folder
// levels. A level rendered from format tokens (options 0x70) names a folder,
// made when missing, in composed Unicode form (NFC); a level that holds the
// "anything" match token picks the first existing folder (by name order)
// whose name matches it, ignoring case and Unicode composition, and the path
// then continues with that folder's name exactly as the disk spells it. A
// level that renders nothing adds no folder; one that renders ".", "..", a
// name longer than 255 bytes fails the action.
//
// Conflicts at the destination follow "replaceExisting" and
// "throwAwayDupes" (the action base's destination check). With a counter
// token the folder's lock file is held from rendering to the move, and the
// counter is written back only after a successful move. An item sorted into
// a folder of its own name goes through a temporarily named folder. The run
// dictionary's "Created Paths" lists every folder along the subfolder path.
// Archived as "ComVantorel_FerloCreateFolderAction".
class ComVantorel_FerloCreateFolderAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCreateFolderAction"); }
    static void registerKind();
    static constexpr quint64 renderingOptions = 0x70;

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("createfolder"); }
    bool executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary) override;
    bool usesPatterns() const override { return true; }
    bool precludesContinuation() const override { return true; }
    bool isValid() const override { return !parameter().isNull(); }

    // The subfolder path below `root` that the pattern names for `file`; none
    // when a wildcard level finds no folder or a level is no usable name
    // (*unusable then says which text).
    static std::optional<QString> _pathFromRoot(const QString& root, const platform::Array& pattern,
                                                const FilePtr& file, QString* unusable = nullptr);

protected:
    ComVantorel_FerloActionPtr makeEmpty() const override { return std::make_shared<ComVantorel_FerloCreateFolderAction>(); }
};
