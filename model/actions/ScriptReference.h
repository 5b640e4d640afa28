#pragma once

#include "model/actions/Action.h"

#include "pemmet/FileAlias.h"

#include <QString>

#include <memory>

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

    // Follows the file a script was handed: made before the run from the
    // file's path, follow() afterwards points the file data at where the item
    // went, marking it the rule's output ("Track Output File"), or drops its
    // cached attributes when it stayed or cannot be found; and sets "File
    // Changed".
    class Follower {
    public:
        explicit Follower(const std::shared_ptr<ComVantorel_FerloFileData>& file);
        void follow(platform::Dictionary* runDictionary);

    private:
        std::shared_ptr<ComVantorel_FerloFileData> file_;
        std::shared_ptr<ComVantorel_PemmetFileAlias> alias_;
    };
};
