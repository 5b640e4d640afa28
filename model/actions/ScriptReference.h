#pragma once

#include "model/actions/Action.h"

#include "pemmet/FileAlias.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"

#include <QString>

#include <memory>
#include <optional>

class ComVantorel_FerloFileData;

// What the script actions share about the scripts they hold and the file
// they hand over.
class ComVantorel_FerloScriptReference {
public:
    // The parameter as a file reference; none when it holds something else.
    static std::shared_ptr<ComVantorel_PemmetFileAlias> alias(const ComVantorel_FerloAction& action);
    // After decoding: a path that older versions stored as a string becomes
    // a file reference for that path (also when nothing is there now), with
    // the debug line `debugFormat` ("%1" the path).
    static void upgradePathParameter(ComVantorel_FerloAction& action, const QString& debugFormat);

    // Follows the file a script was handed. Made before the run from the
    // file's path, it holds the item (so that its inode names nothing else
    // while the script runs); follow() afterwards tells what the script did
    // with it and sets "File Changed":
    // - the item is still at its path: its cached attributes are dropped; a
    //   new link the script gave it (ln into a subfolder) is the rule's
    //   output by its identity, at each of its names;
    // - another item stands at the path (sed -i.bak, an editor's save, a
    //   backup kept under another name): the script rewrote the file, which
    //   stays at its path for the actions after the script; the item handed
    //   over, wherever it went, is the rule's output;
    // - nothing stands there: the file data follows the item to its new name
    //   in the folder or in the Trash, marked the rule's output ("Track
    //   Output File"); an item that went where no name of it can be found
    //   (a subfolder, another folder of the volume) is the rule's output by
    //   its identity. An item gone for good (deleted, or moved to another
    //   volume, which frees its inode) leaves nothing to follow.
    // The rule's output is named by "Created Paths" where its path is known,
    // else by "Output Identities".
    class Follower {
    public:
        explicit Follower(const std::shared_ptr<ComVantorel_FerloFileData>& file);
        void follow(platform::Dictionary* runDictionary);

    private:
        // Notes the item handed over, no longer at its path, as the rule's
        // output: where its alias finds it, or by its identity. An item no
        // longer linked anywhere is not looked for.
        void noteOutput(platform::Dictionary* runDictionary);
        // The held item's attributes now (link count included); none when
        // it cannot be read.
        std::optional<struct statx> heldNow() const;
        // Notes the held item, whose attributes now are `info`, among the
        // rule's output identities (its volume is the folder's).
        void noteHeldOutput(platform::Dictionary* runDictionary, const struct statx& info) const;

        std::shared_ptr<ComVantorel_FerloFileData> file_;
        std::shared_ptr<ComVantorel_PemmetFileAlias> alias_;
        QString path_;
        platform::FileDescriptor held_;
        std::optional<platform::FileIdentity> given_;
        // How many names the item had when handed over.
        quint32 givenLinks_ = 0;
    };
};
