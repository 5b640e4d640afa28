/*
 * Renders the comment text for a file, compares it with the one the file data reports, and only on
 * a difference writes it to the item, then to the file data and the run dictionary.
 */
#include "model/actions/AddFinderCommentAction.h"

#include "model/actions/MetadataWrites.h"
#include "model/files/FileData.h"
#include "model/files/String.h"
#include "model/tokens/FilenameFormatToken.h"

#include "pemmet/ThreadSafeManager.h"

QString ComVantorel_FerloAddFinderCommentAction::commentForFile(const FilePtr& file) const
{
    const platform::Value value = parameter();
    // An array is a token pattern rendered for this file; other values are taken as plain text.
    const QString text = value.isArray()
                             ? ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(value.toArray(),
                                                                                               platform::Value(file), 0)
                             : value.toString();
    // A pattern that renders to nothing but white space gives an empty comment, which still
    // replaces a present one.
    return text.trimmed();
}

bool ComVantorel_FerloAddFinderCommentAction::executeWithObject(const FilePtr& file,
                                                                platform::Dictionary* runDictionary)
{
    const QString comment = commentForFile(file);
    // The comment is read back decomposed; compare like with like.
    const QString current = file->finderComment()->stringValue();
    // A composed é (U+00E9) equals e plus U+0301 here; equal texts succeed without setting
    // fileChangedKey.
    if (comment.normalized(QString::NormalizationForm_D) == current.normalized(QString::NormalizationForm_D))
        return true;
    platform::Error error;
    if (!pemmetThreadSafeManager().pemmetSetFinderComment(comment, file->path(), &error))
        return ComVantorel_FerloMetadataWrites::reportRefusedWrite(file, error, "Could not set comment",
                                                                   "Could not set the comment of %@.", runDictionary);
    // Reached only after a successful write, so a refused one leaves the file data's comment as it
    // was.
    file->setFinderComment(comment);
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
